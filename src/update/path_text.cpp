#include "src/update/path_text.h"

#include "base/utf8.h"

namespace tamzo {

std::string path_text(const std::filesystem::path& path) { return base::lossy_utf8(path.native()); }

}  // namespace tamzo

#include "shared-signin/unicode_text.h"

#include "base/utf8.h"
#include "base/white_space.h"

namespace tamzo::signin {

std::string_view trim_white_space(std::string_view text) { return base::trim_white_space(text); }

bool is_utf8(std::string_view text) { return base::is_utf8(text); }

}  // namespace tamzo::signin

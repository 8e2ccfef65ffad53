// A file path as the text that commands answer.
#pragma once

#include <filesystem>
#include <string>

namespace tamzo {

// The path's bytes as UTF-8, each maximal invalid sequence replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace tamzo

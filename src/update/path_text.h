// A file path as the text that commands answer.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tamzo {

// `bytes` as UTF-8, each maximal invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// The path's bytes by lossy_utf8.
std::string path_text(const std::filesystem::path& path);

}  // namespace tamzo

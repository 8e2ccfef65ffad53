// The test for paths in the download folders.
#pragma once

#include <filesystem>

namespace tamzo {

// True when `path`, resolved, is the update or the catalogue download folder (named in
// src/update/download_folder.h) of the temporary directory (std::filesystem::temp_directory_path,
// and TMPDIR else /tmp) or lies inside one: the files there were never checked. A path that cannot
// be resolved (a loop of links) is in none.
bool in_download_folder(const std::filesystem::path& path);

}  // namespace tamzo

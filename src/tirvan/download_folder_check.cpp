#include "src/tirvan/download_folder_check.h"

#include <algorithm>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "src/update/download_folder.h"

namespace tamzo {
namespace {

namespace fs = std::filesystem;

fs::path without_trailing_separator(fs::path path) {
  path = path.lexically_normal();
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

bool lies_in(const fs::path& path, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first ==
         folder.end();
}

// The temporary directories that downloads may have gone to: the one the library reports,
// and the download code's own (TMPDIR, else /tmp), which it takes even where the library
// reads TMP instead or fails because the folder does not exist yet.
std::vector<fs::path> temporary_directories() {
  std::vector<fs::path> folders;
  std::error_code error;
  fs::path reported = fs::temp_directory_path(error);
  if (!error) folders.push_back(std::move(reported));
  folders.push_back(temporary_directory());
  return folders;
}

// Each download folder as it is named (in the resolved temporary directory) and as it
// resolves (when it is itself a link).
std::vector<fs::path> download_folders() {
  std::vector<fs::path> folders;
  for (const fs::path& temp : temporary_directories()) {
    std::error_code error;
    const fs::path absolute_temp = fs::absolute(temp, error);
    if (error) continue;
    const fs::path resolved_temp = fs::weakly_canonical(absolute_temp, error);
    for (const std::string_view name : {kUpdateFolderName, kCatalogueFolderName}) {
      if (!error) folders.push_back(without_trailing_separator(resolved_temp / name));
      std::error_code link_error;
      const fs::path resolved = fs::weakly_canonical(absolute_temp / name, link_error);
      if (!link_error) folders.push_back(without_trailing_separator(resolved));
    }
  }
  return folders;
}

}  // namespace

bool in_download_folder(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return false;
  fs::path resolved = fs::weakly_canonical(absolute, error);
  if (error) return false;
  resolved = without_trailing_separator(resolved);
  const auto folders = download_folders();
  return std::any_of(folders.begin(), folders.end(),
                     [&resolved](const fs::path& folder) { return lies_in(resolved, folder); });
}

}  // namespace tamzo

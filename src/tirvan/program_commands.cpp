#include "src/tirvan/program_commands.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/program_path.h"
#include "src/tirvan/download_folder_check.h"
#include "src/tirvan/installed_programs.h"

namespace tamzo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMakerLatin = "tamzo";
constexpr std::string_view kMakerPersian = "تامزو";

}  // namespace

CommandResult tamzo_tirvan_installed(platform::ProcessStarter& processes) {
  return list_installed_tamzo_apps(processes);
}

// ---- launching one of them ----

base::Result<FolderListing> FolderListing::open(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return base::Error{platform::errno_text(errno)};
  return FolderListing(folder, dir);
}

std::optional<std::string> FolderListing::next_name() {
  while (const dirent* entry = ::readdir(dir_.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") return std::string(name);
  }
  return std::nullopt;
}

std::optional<fs::path> find_program_in_folder(FolderListing& listing) {
  while (auto name = listing.next_name()) {
    const std::string lower = lower_case_text(*name);
    if (lower.ends_with(".exe") && !lower.starts_with("unins")) return listing.folder() / *name;
  }
  return std::nullopt;
}

CommandResult tamzo_tirvan_launch(std::string_view path_text, platform::ProcessStarter& processes) {
  const std::string_view unquoted = trim_char(path_text, '"');
  const std::string lower = lower_case_text(unquoted);
  if (lower.find(kMakerLatin) == std::string::npos &&
      lower.find(kMakerPersian) == std::string::npos) {
    return base::Error{"not a Tamzo program"};
  }
  const base::Error not_installed{"not installed"};
  // No file has a NUL in its name; the system would read the path only up to it.
  if (unquoted.find('\0') != std::string_view::npos) return not_installed;
  const fs::path path{std::string(unquoted)};

  // Resolving reads the metadata through every link. Downloads in the download folders
  // were never checked: they are not installed programs, however the path reaches them.
  std::error_code error;
  const fs::path resolved = fs::canonical(path, error);
  if (error || in_download_folder(resolved)) return not_installed;

  fs::path program = path;
  // A symbolic link to a folder counts as a file, as a reparse point does on Windows.
  if (fs::symlink_status(path, error).type() == fs::file_type::directory) {
    auto listing = FolderListing::open(path);
    if (!listing) return listing.failure();
    std::vector<fs::path> found;
    while (auto next = find_program_in_folder(*listing)) found.push_back(std::move(*next));
    if (found.empty()) return base::Error{"no program in this folder"};
    // The first in ascending order, component by component, each compared as raw bytes.
    program = *std::min_element(found.begin(), found.end());
    if (in_download_folder(program)) return not_installed;
  }

  platform::Command command;
  command.argv = {"explorer.exe", program.string()};
  if (auto started = processes.start_detached(command); !started) {
    return started.failure();
  }
  return null_result();
}

}  // namespace tamzo

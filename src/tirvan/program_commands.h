// The catalogue's program commands: listing the maker's installed programs and starting one
// of them.
#pragma once

#include <dirent.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/process.h"
#include "src/command/command_result.h"

namespace tamzo {

// The blocking work of tamzo_tirvan_installed; runs on the runtime's blocking pool.
CommandResult tamzo_tirvan_installed(platform::ProcessStarter& processes);

// ---- launching one of them ----

// The entries of one folder, in the order the system delivers them.
class FolderListing {
 public:
  // The system's error text when the folder cannot be listed.
  static base::Result<FolderListing> open(const std::filesystem::path& folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The next entry's name ("." and ".." left out); nothing at the end or after a read error.
  std::optional<std::string> next_name();

 private:
  struct Closer {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  FolderListing(std::filesystem::path folder, DIR* dir) : folder_(std::move(folder)), dir_(dir) {}

  std::filesystem::path folder_;
  std::unique_ptr<DIR, Closer> dir_;
};

// The next entry of `listing` that may be a program: its lower-cased name ends in ".exe"
// and does not begin with "unins" (uninstallers). Answers the folder joined with the name;
// nothing once the listing is exhausted. Sub-folders are not told apart from files.
std::optional<std::filesystem::path> find_program_in_folder(FolderListing& listing);

// Opens one of the maker's programs, given by its path (double quotes at both ends
// dropped) or by its folder (the first program in it, in byte order), through
// `explorer.exe`. Runs inline.
CommandResult tamzo_tirvan_launch(std::string_view path, platform::ProcessStarter& processes);

}  // namespace tamzo

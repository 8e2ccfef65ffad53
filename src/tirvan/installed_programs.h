// The maker's installed programs, and starting one of them.
#pragma once

#include <dirent.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "platform/result.h"
#include "src/main/command_result.h"

namespace tamzo {

// ---- the list of installed programs ----

// One installed program, from its Uninstall registry entry. A missing value is "".
struct InstalledProgram {
  std::string key;       // the name of the Uninstall subkey
  std::string name;      // DisplayName
  std::string version;   // DisplayVersion
  std::string location;  // InstallLocation, or the folder of `icon` when that is empty
  std::string icon;      // DisplayIcon
};

// The record as the query prints it: an object with the five keys.
void to_json(nlohmann::json& out, const InstalledProgram& program);

// Bounds of the PowerShell query. A run past either answers the empty list.
struct InstalledQueryLimits {
  std::chrono::milliseconds time = std::chrono::seconds(60);
  std::size_t output_bytes = std::size_t{8} << 20;
};

// `powershell -NoProfile -NonInteractive -ExecutionPolicy Bypass -Command <script>` with no
// window and standard error discarded; the script prints the maker's Uninstall entries of
// the three Uninstall roots as one compact JSON array.
platform::Command installed_query_command(const InstalledQueryLimits& limits = {});

// The records in the query's output: lossy UTF-8, without leading byte-order marks and
// surrounding White_Space; an array (each element through fill_location_from_icon), or one
// object as a one-element array. Anything else, nesting deeper than 128 included, gives [].
nlohmann::json parse_installed_output(std::string_view output);

// `value` with "location" set to the folder of its "icon" (quotes at both ends and
// everything from the first ',' dropped, read as a Windows path) unless it already holds a
// non-empty string. An icon without a folder (empty, a root, a drive) changes nothing;
// neither does a value that is not an object or has no string icon.
nlohmann::json fill_location_from_icon(nlohmann::json value);

// The parent of a Windows path: the path without its last component, '\' and '/' both
// separating. Nothing for an empty path or one that ends in its root or drive prefix
// ("C:\", "C:", "\\server\share"); "" for a single relative component.
std::optional<std::string_view> windows_path_parent(std::string_view path);

// Runs the query and answers its records; [] when PowerShell cannot be started or runs
// past `limits`.
nlohmann::json list_installed_tamzo_apps(platform::ProcessStarter& processes,
                                         const InstalledQueryLimits& limits = {});

// The blocking work of tamzo_tirvan_installed; runs on the runtime's blocking pool.
CommandResult tamzo_tirvan_installed(platform::ProcessStarter& processes);

// ---- launching one of them ----

// The entries of one folder, in the order the system delivers them.
class FolderListing {
 public:
  // The system's error text when the folder cannot be listed.
  static platform::Result<FolderListing> open(const std::filesystem::path& folder);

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

// True when `path`, resolved, is the "tamzo-update" or "tamzo-tirvan" download folder of
// the temporary directory (std::filesystem::temp_directory_path, and TMPDIR else /tmp) or
// lies inside one: the files there were never checked. A path that cannot be resolved (a
// loop of links) is in none.
bool in_download_folder(const std::filesystem::path& path);

// Opens one of the maker's programs, given by its path (double quotes at both ends
// dropped) or by its folder (the first program in it, in byte order), through
// `explorer.exe`. Runs inline.
CommandResult tamzo_tirvan_launch(std::string_view path, platform::ProcessStarter& processes);

}  // namespace tamzo

// The maker's installed programs: the query that lists them and the reading of its output.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/process.h"

namespace tamzo {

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

// Runs the query and answers its records; [] when PowerShell cannot be started or runs
// past `limits`.
nlohmann::json list_installed_tamzo_apps(platform::ProcessStarter& processes,
                                         const InstalledQueryLimits& limits = {});

// ---- text shared with the commands ----

// `text` without the character `c` at both ends.
std::string_view trim_char(std::string_view text, char c);

// `bytes` as lossy UTF-8 with the ASCII capitals lower-cased, for the name tests of the
// commands: only ASCII capitals lower-case to the letters of "tamzo", ".exe" and "unins", and
// the Persian name has no case.
std::string lower_case_text(std::string_view bytes);

}  // namespace tamzo

#include "src/tirvan/installed_programs.h"

#include "platform/json_depth.h"

#include <utility>

#include "base/utf8.h"
#include "base/white_space.h"
#include "src/tirvan/windows_path.h"

namespace tamzo {
namespace {

using nlohmann::json;

// Reads the maker's entries of the three Uninstall roots (64-bit, 32-bit, current user),
// keeping those whose publisher or subkey name matches the maker's name in either script
// (`-match` ignores case), and prints them as one compact JSON array, also for 0 or 1.
constexpr std::string_view kQueryScript =
    R"ps([Console]::OutputEncoding=[Text.Encoding]::UTF8; $r=@(); foreach($p in )ps"
    R"ps('HKLM:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*',)ps"
    R"ps('HKLM:\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*',)ps"
    R"ps('HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall\*'){ )ps"
    R"ps(Get-ItemProperty $p -ErrorAction SilentlyContinue | Where-Object { )ps"
    R"ps(([string]$_.Publisher + ' ' + [string]$_.PSChildName) -match 'تامزو|tamzo' } |)ps"
    R"ps( ForEach-Object { $r += [pscustomobject]@{key=[string]$_.PSChildName;)ps"
    R"ps(name=[string]$_.DisplayName;version=[string]$_.DisplayVersion;)ps"
    R"ps(location=[string]$_.InstallLocation;icon=[string]$_.DisplayIcon} } }; )ps"
    R"ps(ConvertTo-Json -InputObject @($r) -Compress)ps";

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Far beyond the two levels the query prints; keeps copies and output of the value shallow.
constexpr std::size_t kMaxNesting = 128;

}  // namespace

// ---- text ----

std::string_view trim_char(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) text.remove_prefix(1);
  while (!text.empty() && text.back() == c) text.remove_suffix(1);
  return text;
}

// Lower-cased for the name tests. Only the ASCII capitals lower-case to the letters of
// "tamzo", ".exe" and "unins" (İ gives "i" plus a combining dot, Kelvin's K gives "k"), and
// the Persian name has no case, so ASCII folding answers those tests as full Unicode
// lower-casing does.
std::string lower_case_text(std::string_view bytes) {
  std::string text = base::lossy_utf8(bytes);
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// ---- the list of installed programs ----

void to_json(json& out, const InstalledProgram& program) {
  out = json{{"key", program.key},
             {"name", program.name},
             {"version", program.version},
             {"location", program.location},
             {"icon", program.icon}};
}

platform::Command installed_query_command(const InstalledQueryLimits& limits) {
  platform::Command command;
  command.argv = {"powershell", "-NoProfile", "-NonInteractive",        "-ExecutionPolicy",
                  "Bypass",     "-Command",   std::string(kQueryScript)};
  command.no_window = true;
  command.stderr_mode = platform::Stdio::kNull;
  command.time_limit = limits.time;
  command.output_limit = limits.output_bytes;
  return command;
}

json parse_installed_output(std::string_view output) {
  const std::string text = base::lossy_utf8(output);
  std::string_view rest = text;
  while (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  rest = base::trim_white_space(rest);
  json value = platform::parse_json_text(rest, kMaxNesting);
  if (value.is_array()) {
    for (json& element : value) element = fill_location_from_icon(std::move(element));
    return value;
  }
  json records = json::array();
  if (value.is_object()) records.push_back(fill_location_from_icon(std::move(value)));
  return records;
}

json fill_location_from_icon(json value) {
  if (!value.is_object()) return value;
  const auto location = value.find("location");
  if (location != value.end() && location->is_string() &&
      !location->get_ref<const std::string&>().empty()) {
    return value;
  }
  const auto icon = value.find("icon");
  if (icon == value.end() || !icon->is_string()) return value;
  std::string_view file = trim_char(icon->get_ref<const std::string&>(), '"');
  file = file.substr(0, file.find(','));
  const auto parent = windows_path_parent(file);
  if (parent) value["location"] = std::string(*parent);
  return value;
}

json list_installed_tamzo_apps(platform::ProcessStarter& processes,
                               const InstalledQueryLimits& limits) {
  auto output = processes.run_capture_stdout(installed_query_command(limits));
  if (!output) return json::array();
  return parse_installed_output(output->standard_output);
}

}  // namespace tamzo

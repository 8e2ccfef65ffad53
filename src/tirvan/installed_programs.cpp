#include "src/tirvan/installed_programs.h"

#include "platform/json_depth.h"

#include <algorithm>
#include <utility>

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
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// Far beyond the two levels the query prints; keeps copies and output of the value shallow.
constexpr std::size_t kMaxNesting = 128;

// ---- text ----

// `bytes` as well-formed UTF-8: each ill-formed sequence (maximal subpart) becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      ++at;
      continue;
    }
    // Continuation bytes needed, and the range the first of them must lie in.
    std::size_t needed = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      needed = 1;
    } else if (lead == 0xE0) {
      needed = 2;
      low = 0xA0;
    } else if (lead == 0xED) {
      needed = 2;
      high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      needed = 2;
    } else if (lead == 0xF0) {
      needed = 3;
      low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      needed = 3;
    } else if (lead == 0xF4) {
      needed = 3;
      high = 0x8F;
    }
    std::size_t end = at + 1;
    std::size_t found = 0;
    while (found < needed && end < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[end]);
      if (next < (found == 0 ? low : 0x80) || next > (found == 0 ? high : 0xBF)) break;
      ++found;
      ++end;
    }
    if (needed > 0 && found == needed) {
      text.append(bytes.substr(at, end - at));
    } else {
      text += kReplacement;
    }
    at = end;
  }
  return text;
}

// The code point that well-formed UTF-8 `text` begins with, and its length in bytes.
std::pair<char32_t, std::size_t> first_code_point(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && i < text.size(); ++i) {
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  }
  return {code, std::min(length, text.size())};
}

bool is_white_space(char32_t code) {
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 ||
         code == 0x1680 || (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
         code == 0x202F || code == 0x205F || code == 0x3000;
}

// Well-formed UTF-8 `text` without the White_Space characters at both ends.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const auto [code, length] = first_code_point(text);
    if (!is_white_space(code)) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(first_code_point(text.substr(start)).first)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace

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
  std::string text = lossy_utf8(bytes);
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
  const std::string text = lossy_utf8(output);
  std::string_view rest = text;
  while (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  rest = trim_white_space(rest);
  // The parser takes a NUL for the end of its input; no JSON text holds one.
  if (rest.find('\0') != std::string_view::npos) return json::array();
  if (platform::json_nests_deeper_than(rest, kMaxNesting)) return json::array();
  json value = json::parse(rest, nullptr, /*allow_exceptions=*/false);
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

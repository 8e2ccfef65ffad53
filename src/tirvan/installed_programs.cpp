#include "src/tirvan/installed_programs.h"

#include "platform/json_depth.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/program_path.h"

namespace tamzo {
namespace {

namespace fs = std::filesystem;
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

constexpr std::string_view kMakerLatin = "tamzo";
constexpr std::string_view kMakerPersian = "تامزو";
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

// ---- Windows paths ----

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

struct WindowsPrefix {
  std::size_t length = 0;
  bool verbatim = false;       // \\?\ paths: only '\' separates, "." is a component
  bool implicit_root = false;  // every prefix but a drive letter stands for a root
};

// True when `path` holds `expected` at `at`, reading '/' as '\'.
bool holds_at(std::string_view path, std::size_t at, std::string_view expected) {
  if (path.size() < at + expected.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const char c = path[at + i] == '/' ? '\\' : path[at + i];
    if (c != expected[i]) return false;
  }
  return true;
}

// Where the component that starts at `from` ends.
std::size_t component_end(std::string_view path, std::size_t from, bool verbatim) {
  for (std::size_t i = from; i < path.size(); ++i) {
    if (verbatim ? path[i] == '\\' : is_separator(path[i])) return i;
  }
  return path.size();
}

// \\?\UNC\server\share, \\?\C:, \\?\name, \\.\device, \\server\share and C: prefixes.
WindowsPrefix windows_prefix(std::string_view path) {
  if (holds_at(path, 0, R"(\\)")) {
    if (path.starts_with(R"(\\?\)")) {
      if (holds_at(path, 4, R"(UNC\)")) {
        const std::size_t server_end = component_end(path, 8, true);
        const std::size_t share_start = std::min(server_end + 1, path.size());
        const std::size_t share_end = component_end(path, share_start, true);
        return {share_end > share_start ? share_end : server_end, true, true};
      }
      if (path.size() >= 6 && is_ascii_letter(path[4]) && path[5] == ':' &&
          (path.size() == 6 || path[6] == '\\')) {
        return {6, true, true};
      }
      return {component_end(path, 4, true), true, true};
    }
    if (holds_at(path, 2, R"(.\)")) return {component_end(path, 4, false), false, true};
    const std::size_t server_end = component_end(path, 2, false);
    if (server_end == 2 || server_end == path.size()) return {};
    const std::size_t share_end = component_end(path, server_end + 1, false);
    if (share_end == server_end + 1) return {};
    return {share_end, false, true};
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return {2, false, false};
  return {};
}

// ---- the download folders ----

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
// and TMPDIR (else /tmp) as it is, which the download code takes even where the library
// reads TMP instead or fails because the folder does not exist yet.
std::vector<fs::path> temporary_directories() {
  std::vector<fs::path> folders;
  std::error_code error;
  fs::path reported = fs::temp_directory_path(error);
  if (!error) folders.push_back(std::move(reported));
  const char* tmpdir = std::getenv("TMPDIR");
  folders.emplace_back(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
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
    for (const char* name : {"tamzo-update", "tamzo-tirvan"}) {
      if (!error) folders.push_back(without_trailing_separator(resolved_temp / name));
      std::error_code link_error;
      const fs::path resolved = fs::weakly_canonical(absolute_temp / name, link_error);
      if (!link_error) folders.push_back(without_trailing_separator(resolved));
    }
  }
  return folders;
}

}  // namespace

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

std::optional<std::string_view> windows_path_parent(std::string_view path) {
  const WindowsPrefix prefix = windows_prefix(path);
  const auto separates = [&prefix](char c) {
    return prefix.verbatim ? c == '\\' : is_separator(c);
  };
  const auto is_component = [&prefix](std::string_view name) {
    return !name.empty() && (name != "." || prefix.verbatim);
  };
  const bool physical_root = prefix.length < path.size() && is_separator(path[prefix.length]);
  const bool has_root = physical_root || prefix.implicit_root;
  // The body follows the prefix, the root and, in a path without a root, a leading ".".
  std::size_t body = prefix.length + (physical_root ? 1 : 0);
  bool current_dir = false;
  if (!has_root && body < path.size() && path[body] == '.' &&
      (body + 1 == path.size() || separates(path[body + 1]))) {
    current_dir = true;
    ++body;
  }
  // The piece of the body that ends at `end`, back to the separator before it.
  const auto piece_start = [&](std::size_t end) {
    std::size_t start = end;
    while (start > body && !separates(path[start - 1])) --start;
    return start;
  };

  std::size_t end = path.size();
  while (end > body) {
    const std::size_t start = piece_start(end);
    if (!is_component(path.substr(start, end - start))) {
      end = start > body ? start - 1 : body;
      continue;
    }
    // The parent: what comes before the last component, without trailing separators and
    // "." pieces.
    std::size_t cut = start > body ? start - 1 : body;
    while (cut > body) {
      if (separates(path[cut - 1])) {
        --cut;
        continue;
      }
      const std::size_t before = piece_start(cut);
      if (is_component(path.substr(before, cut - before))) break;
      cut = before;
    }
    return path.substr(0, cut);
  }
  // No component in the body: the path ends in its root or prefix, or is a lone ".".
  if (!has_root && current_dir) return path.substr(0, prefix.length);
  return std::nullopt;
}

json list_installed_tamzo_apps(platform::ProcessStarter& processes,
                               const InstalledQueryLimits& limits) {
  auto output = processes.run_capture_stdout(installed_query_command(limits));
  if (!output) return json::array();
  return parse_installed_output(output->standard_output);
}

CommandResult tamzo_tirvan_installed(platform::ProcessStarter& processes) {
  return list_installed_tamzo_apps(processes);
}

// ---- launching one of them ----

platform::Result<FolderListing> FolderListing::open(const fs::path& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return platform::Error{platform::errno_text(errno)};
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

CommandResult tamzo_tirvan_launch(std::string_view path_text, platform::ProcessStarter& processes) {
  const std::string_view unquoted = trim_char(path_text, '"');
  const std::string lower = lower_case_text(unquoted);
  if (lower.find(kMakerLatin) == std::string::npos &&
      lower.find(kMakerPersian) == std::string::npos) {
    return platform::Error{"not a Tamzo program"};
  }
  const platform::Error not_installed{"not installed"};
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
    if (!listing) return platform::Error{listing.error()};
    std::vector<fs::path> found;
    while (auto next = find_program_in_folder(*listing)) found.push_back(std::move(*next));
    if (found.empty()) return platform::Error{"no program in this folder"};
    // The first in ascending order, component by component, each compared as raw bytes.
    program = *std::min_element(found.begin(), found.end());
    if (in_download_folder(program)) return not_installed;
  }

  platform::Command command;
  command.argv = {"explorer.exe", program.string()};
  if (auto started = processes.start_detached(command); !started) {
    return platform::Error{started.error()};
  }
  return null_result();
}

}  // namespace tamzo

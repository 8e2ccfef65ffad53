#include "src/tirvan/windows_path.h"

#include <algorithm>

namespace tamzo {
namespace {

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

}  // namespace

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

}  // namespace tamzo

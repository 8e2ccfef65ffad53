/*
 * Takes POSIX paths apart and rebuilds them purely as text. normalize, join and resolve share two
 * steps: resolved_segments splits the text and settles the dots, and joined writes the segments
 * back with single slashes. basename and extname work on last_segment instead. The helpers pass
 * views into the caller's text, so the public functions copy into strings before returning.
 */
#include "framework/core/path_ops.h"

#include <vector>

namespace fw::path_ops {
namespace {

// Stops at one character, so "//" becomes "/" and the root is not lost.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

std::string_view last_segment(std::string_view path) {
  path = without_trailing_slashes(path);
  if (path == "/") return {};
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The segments of `path` with "." and ".." resolved; ".." that climbs above the start of
// a relative path is kept, above the root of an absolute one dropped.
std::vector<std::string_view> resolved_segments(std::string_view path, bool absolute) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  // `at` may equal the size, where find and substr are still valid; that round sees the empty
  // segment after a trailing slash and skips it.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(at, end - at);
    at = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      // A ".." that was kept cannot be cancelled by the next one. "a/../../b" gives "../b", while
      // "/a/../../b" gives "/b".
      if (!out.empty() && out.back() != "..") {
        out.pop_back();
      } else if (!absolute) {
        out.push_back(segment);
      }
      continue;
    }
    out.push_back(segment);
  }
  return out;
}

std::string joined(const std::vector<std::string_view>& segments, bool absolute) {
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i != 0) out += '/';
    out += segments[i];
  }
  return out;
}

}  // namespace

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string basename(std::string_view path, std::string_view ext) {
  std::string_view name = last_segment(path);
  if (!ext.empty() && name.size() >= ext.size() && name.substr(name.size() - ext.size()) == ext) {
    name.remove_suffix(ext.size());
  }
  return std::string(name);
}

// "a//b/" gives "a": the trailing slash goes first, then the last segment, then the slashes before
// it. "/a" leaves nothing and so gives "/".
std::string dirname(std::string_view path) {
  std::string_view rest = without_trailing_slashes(path);
  std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return ".";
  rest = rest.substr(0, slash);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.empty()) return "/";
  return std::string(rest);
}

std::optional<std::string> extname(std::string_view path) {
  std::string_view name = last_segment(path);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
  return std::string(name.substr(dot + 1));
}

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  bool absolute = is_absolute(path);
  std::vector<std::string_view> segments = resolved_segments(path, absolute);
  // "a/.." cancels out to nothing, which is "." for a relative path.
  if (segments.empty() && !absolute) segments.push_back(".");
  std::string out = joined(segments, absolute);
  // The second test keeps the root from becoming "//". `out` is never empty here, so back() is
  // valid.
  if (path.back() == '/' && out.back() != '/') out += '/';
  return out;
}

std::string join(std::span<const std::string> parts) {
  std::string all;
  for (const std::string& part : parts) {
    // Without this, ("a", "") would give "a/" instead of "a".
    if (part.empty()) continue;
    if (!all.empty()) all += '/';
    all += part;
  }
  return normalize(all);
}

std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
  // Ends as one more than the index of the last absolute part, or 0 when there is none and `cwd`
  // is needed. For ("a", "/b", "c") it is 2, the text becomes "//b/c" and the result "/b/c".
  std::size_t start = parts.size();
  while (start > 0 && !is_absolute(parts[start - 1])) --start;
  std::string all = start > 0 ? std::string() : std::string(cwd);
  for (std::size_t i = start > 0 ? start - 1 : 0; i < parts.size(); ++i) {
    all += '/';
    all += parts[i];
  }
  return joined(resolved_segments(all, true), true);
}

}  // namespace fw::path_ops

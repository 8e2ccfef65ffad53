// Lexical operations on POSIX paths, as the path commands answer them. Nothing here
// touches the file system: the current directory is a parameter.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fw::path_ops {

bool is_absolute(std::string_view path);

// The last segment, trailing slashes ignored ("" for "" and "/"), without `ext` when the
// segment ends with it.
std::string basename(std::string_view path, std::string_view ext = {});

// Everything before the last segment, without its trailing slashes: "." when that is
// empty, "/" when only the root is left.
std::string dirname(std::string_view path);

// The text after the last dot of the last segment; nullopt when it has no dot, when the
// only dot begins the segment (".bashrc") or when nothing follows the dot.
std::optional<std::string> extname(std::string_view path);

// Collapses repeated slashes, "." segments and ".." segments lexically. A relative path
// keeps the ".." it cannot resolve; ".." at the root stays at the root. A trailing slash
// is kept; the empty path is ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalized; "." when there are none.
std::string join(std::span<const std::string> parts);

// The absolute path the parts name when read from `cwd` one after another (an absolute
// part starts over), normalized, without a trailing slash except for the root.
std::string resolve(std::span<const std::string> parts, std::string_view cwd);

}  // namespace fw::path_ops

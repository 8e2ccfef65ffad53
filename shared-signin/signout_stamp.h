// The sign-out stamp "signed-out-at": the time of the last sign-out everywhere, in Unix
// milliseconds, as decimal text and a line feed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "shared-signin/signin_dir.h"

namespace tamzo::signin {

inline constexpr std::string_view kStampFileName = "signed-out-at";

// The stamp's value from the file's text: trimmed of Unicode white space, then an optional
// "+" or "-" and ASCII digits within the signed 64-bit range. Anything else (including text
// that is not UTF-8) is 0.
std::int64_t parse_signed_out_at(std::string_view text);

// The stamp in `dir`; 0 when the file is missing, unreadable, not a regular file, a symbolic
// link, larger than 1 MiB, or holds anything but a number. Never fails.
std::int64_t read_signed_out_at(const std::filesystem::path& dir);
// The same for a sign-in directory; 0 as well when the directory is not trusted
// (signin_dir_is_trusted).
std::int64_t read_signed_out_at(const SigninDir& dir);

// The stamp that follows `stored`: the greater of `now` and `stored` + 1, or `now` when
// `stored` is the largest value.
std::int64_t next_signed_out_at(std::int64_t now, std::int64_t stored);

// Creates or truncates the stamp file in `dir` (never through a symbolic link) and writes
// `stamp` and a line feed. False when it could not be written.
bool write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp);

}  // namespace tamzo::signin

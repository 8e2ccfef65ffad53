/*
 * Keeps a 64-bit sign-out stamp as decimal text in one file. Reading turns any failure, from a
 * missing file to malformed text, into 0, so callers cannot tell these from a stored 0. Writing
 * replaces the content in place and reports failure as false; next_signed_out_at works out the
 * value to write from the time and the stored stamp.
 */
#include "shared-signin/signout_stamp.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <string>

#include "base/utf8.h"
#include "base/white_space.h"
#include "platform/unique_fd.h"

namespace tamzo::signin {
namespace {

constexpr std::size_t kMaxStampFileBytes = std::size_t{1} << 20;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::int64_t parse_signed_out_at(std::string_view text) {
  if (!base::is_utf8(text)) return 0;
  std::string_view number = base::trim_white_space(text);
  std::string_view digits = number;
  // The sign is dropped for the digit check only; `number` keeps it. "+-5" gives 0, as the second
  // sign is not a digit.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  for (const char c : digits) {
    if (!is_ascii_digit(c)) return 0;
  }
  // from_chars reads "-" itself but not "+".
  if (number.front() == '+') number.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // 9223372036854775808, one above the largest value, is a range error and gives 0.
  if (error != std::errc() || end != number.data() + number.size()) return 0;
  return value;
}

std::int64_t read_signed_out_at(const std::filesystem::path& dir) {
  const std::filesystem::path file = dir / kStampFileName;
  // Non-blocking, so that a FIFO in its place cannot stall the reader.
  platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) return 0;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  std::string text;
  char buffer[4096];
  while (true) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if (count == 0) break;
    // Counted while reading, so a file that grows meanwhile is bounded too.
    if (text.size() + static_cast<std::size_t>(count) > kMaxStampFileBytes) return 0;
    text.append(buffer, static_cast<std::size_t>(count));
  }
  return parse_signed_out_at(text);
}

std::int64_t read_signed_out_at(const SigninDir& dir) {
  return signin_dir_is_trusted(dir) ? read_signed_out_at(dir.path) : 0;
}

std::int64_t next_signed_out_at(std::int64_t now, std::int64_t stored) {
  // Keeps stored + 1 below from overflowing.
  if (stored == std::numeric_limits<std::int64_t>::max()) return now;
  // Exceeds `stored` even when the clock stands still or runs back: with 100 stored, a time of 90
  // or 100 gives 101, and 200 gives 200.
  return now > stored + 1 ? now : stored + 1;
}

bool write_signed_out_at(const std::filesystem::path& dir, std::int64_t stamp) {
  const std::filesystem::path file = dir / kStampFileName;
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting.
  platform::UniqueFd fd(::open(
      file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!fd.valid()) return false;
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::string text = std::to_string(stamp) + "\n";
  std::size_t written = 0;
  // write may take fewer bytes than asked, so each round goes on from `written`.
  while (written < text.size()) {
    const ssize_t count = ::write(fd.get(), text.data() + written, text.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace tamzo::signin

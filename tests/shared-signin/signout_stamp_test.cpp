// The sign-out stamp: reading its text, the file, and the next value; the clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <string>

#include "shared-signin/signout_stamp.h"
#include "shared-signin/unix_time.h"
#include "tests/support/scratch_dir.h"

namespace tamzo::signin {
namespace {

// Tables of inputs and expected results pin the sign-out stamp from text to file to next value,
// and the conversion of clock time to milliseconds. Text, files and directories that are not
// accepted read as 0, so a caller cannot tell them from a stored 0, whereas a failed write is
// reported as false. The file cases work on signed-out-at inside a scratch directory.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// White space is stripped at the ends but not inside, so "4 2" is refused. A number outside the
// 64-bit range gives 0 and is not clamped: 9223372036854775808 is one above kMax.
TEST(SignoutStamp, Parse) {
  const struct {
    // Some literals below are split because an escape would swallow the digits after it: \xA0
    // directly followed by 42 would be one hex number, and \0 followed by 2 would be the single
    // character \02.
    std::string text;
    std::int64_t value;
  } cases[] = {
      {" 1700000000000\n", 1700000000000},
      {"1700000000000", 1700000000000},
      {"-5", -5},
      {"+7", 7},
      {"042", 42},
      {"0", 0},
      {"9223372036854775807", kMax},
      {"-9223372036854775808", kMin},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"99999999999999999999999", 0},
      {"\t\r\n\v\f 42 \n", 42},
      {"\xC2\xA0"
       "42\xE3\x80\x80",
       42},                // no-break space, ideographic space
      {"42\xC2\x85", 42},  // next line (U+0085)
      {"\xE2\x80\x8B"
       "42",
       0},  // zero width space is not white space
      {"12ab", 0},
      {"", 0},
      {"   \n", 0},
      {"-", 0},
      {"+", 0},
      {"+-5", 0},
      {"--5", 0},
      {"4 2", 0},
      {"0x10", 0},
      {"1e3", 0},
      {"1.0", 0},
      {"\xD9\xA1\xD9\xA2", 0},  // Arabic-Indic digits
      {"\xFF"
       "42",
       0},
      {"42\xFF", 0},
      {std::string("4\0"
                   "2",
                   3),
       0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_signed_out_at(c.text), c.value) << testing::PrintToString(c.text);
  }
}

TEST(SignoutStamp, ReadFile) {
  tamzo_test::ScratchDir temp;
  const std::filesystem::path stamp = temp.path() / "signed-out-at";
  const std::filesystem::path elsewhere = temp.path() / "elsewhere";
  // The link's target holds a valid stamp, so following the link would give 77 where the row
  // expects 0.
  tamzo_test::write_file(elsewhere, "77\n");
  enum class Kind { kMissing, kText, kSymlink, kDirectory, kFifo };
  // The oversized row is a 5 and 1,048,576 spaces, one byte over 1 MiB. Trimmed, it would read as
  // 5, so the expected 0 comes from its size.
  const struct {
    const char* what;
    Kind kind;
    std::string text;
    std::int64_t value;
  } cases[] = {
      {"missing", Kind::kMissing, "", 0},
      {"a stamp", Kind::kText, "1700000000123\n", 1700000000123},
      {"junk", Kind::kText, "yesterday", 0},
      {"over 1 MiB", Kind::kText, "5" + std::string(1 << 20, ' '), 0},
      {"a symbolic link", Kind::kSymlink, "", 0},
      {"a directory", Kind::kDirectory, "", 0},
      {"a FIFO nobody writes", Kind::kFifo, "", 0},
  };
  for (const auto& c : cases) {
    // Each row starts with no entry, whatever kind the last one left. remove_all deletes a
    // symbolic link itself, not its target.
    std::filesystem::remove_all(stamp);
    switch (c.kind) {
      case Kind::kMissing:
        break;
      case Kind::kText:
        tamzo_test::write_file(stamp, c.text);
        break;
      case Kind::kSymlink:
        std::filesystem::create_symlink(elsewhere, stamp);
        break;
      case Kind::kDirectory:
        std::filesystem::create_directory(stamp);
        break;
      case Kind::kFifo:
        // A plain blocking open for reading would wait here for a writer, and the test would hang
        // instead of failing.
        ASSERT_EQ(::mkfifo(stamp.c_str(), 0600), 0);
        break;
    }
    EXPECT_EQ(read_signed_out_at(temp.path()), c.value) << c.what;
  }
}

TEST(SignoutStamp, UntrustedSharedDirectoryReadsZero) {
  tamzo_test::ScratchDir temp;
  const std::filesystem::path real = temp.path() / "real";
  std::filesystem::create_directory(real);
  tamzo_test::write_file(real / "signed-out-at", "77\n");
  const std::filesystem::path link = temp.path() / "link";
  std::filesystem::create_directory_symlink(real, link);
  // The same stamp is reached three ways. With the flag set, the real directory still gives 77 but
  // the link to it gives 0; with the flag clear, the link is followed.
  EXPECT_EQ(read_signed_out_at(SigninDir{real, true}), 77);
  EXPECT_EQ(read_signed_out_at(SigninDir{link, false}), 77);
  EXPECT_EQ(read_signed_out_at(SigninDir{link, true}), 0);
}

TEST(SignoutStamp, Write) {
  tamzo_test::ScratchDir temp;
  const std::filesystem::path stamp = temp.path() / "signed-out-at";
  ASSERT_TRUE(write_signed_out_at(temp.path(), 1700000000123));
  EXPECT_EQ(tamzo_test::read_file(stamp), "1700000000123\n");
  // The second text is shorter than the first, so digits left over from 1700000000123 would show
  // in the comparison.
  ASSERT_TRUE(write_signed_out_at(temp.path(), -5));
  EXPECT_EQ(tamzo_test::read_file(stamp), "-5\n") << "truncated, not appended";

  // Never through a symbolic link.
  const std::filesystem::path elsewhere = temp.path() / "elsewhere";
  tamzo_test::write_file(elsewhere, "keep");
  std::filesystem::remove(stamp);
  std::filesystem::create_symlink(elsewhere, stamp);
  EXPECT_FALSE(write_signed_out_at(temp.path(), 9));
  EXPECT_EQ(tamzo_test::read_file(elsewhere), "keep");
  EXPECT_FALSE(write_signed_out_at(temp.path() / "missing", 9));
}

// The next value is the larger of now and stored + 1, so it rises even when the clock stands still
// or is behind: 1000 after 5000 gives 5001. At kMax the addition would overflow, and now is used
// instead.
TEST(SignoutStamp, Next) {
  const struct {
    std::int64_t now;
    std::int64_t stored;
    std::int64_t next;
  } cases[] = {
      {1000, 0, 1000},  {1000, 999, 1000},  {1000, 1000, 1001},     {1000, 5000, 5001},
      {1000, -5, 1000}, {1000, kMax, 1000}, {1000, kMax - 1, kMax},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(next_signed_out_at(c.now, c.stored), c.next) << c.now << " " << c.stored;
  }
}

// Nanoseconds are cut, not rounded: 1 s and 999,999,999 ns give 1000 + 999 = 1999. Times before
// the epoch give 0, even half a second before it.
TEST(UnixTime, Milliseconds) {
  const struct {
    long long seconds;
    long nanoseconds;
    std::int64_t ms;
  } cases[] = {
      {0, 0, 0},
      {0, 999'999, 0},
      {1, 999'999'999, 1999},
      {1700000000, 123'456'789, 1700000000123},
      {-1, 0, 0},
      {-1, 500'000'000, 0},
      {-86400, 0, 0},
  };
  for (const auto& c : cases) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(c.seconds);
    time.tv_nsec = c.nanoseconds;
    EXPECT_EQ(unix_ms_from(time), c.ms) << c.seconds << "." << c.nanoseconds;
  }
  // A clock that counted seconds would fall far short of this bound.
  EXPECT_GT(now_unix_ms(), 1'600'000'000'000);
}

}  // namespace
}  // namespace tamzo::signin

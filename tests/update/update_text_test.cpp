// Name cleaning, the lenient base64 reader, progress figures and texts, path texts and the
// choice of the update installer's argument vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "src/update/base64_lenient.h"
#include "src/update/installer_name.h"
#include "src/update/path_text.h"
#include "src/update/update_installer.h"
#include "src/update/update_progress.h"
#include "tests/support/printable.h"

namespace {

using namespace std::string_literals;
using tamzo::decode_base64_lenient;
using tamzo::sanitize_installer_name;

constexpr const char* kBadName = "bad installer name";
constexpr const char* kUnsupported = "unsupported installer kind";

// An expected answer: the value, or (error set) the error text.
struct Answer {
  std::string value;
  bool error = false;
};
Answer ok(std::string value) { return {std::move(value), false}; }
Answer fails(std::string text) { return {std::move(text), true}; }

template <class T>
Answer answer_of(const base::Result<T>& result) {
  return result ? ok(*result) : fails(result.error());
}

void expect_answer(const Answer& got, const Answer& want, std::string_view input) {
  EXPECT_EQ(got.error, want.error)
      << "input: " << tamzo_test::printable(input) << " got " << tamzo_test::printable(got.value);
  EXPECT_EQ(got.value, want.value) << "input: " << tamzo_test::printable(input);
}

TEST(InstallerName, CleansAndAcceptsByTable) {
  const std::string letters124(124, 'a');
  struct Case {
    std::string name;
    Answer want;
  };
  const Case cases[] = {
      {"C:\\Users\\x\\Setup V2 (1).EXE", ok("SetupV21.EXE")},
      {"..tool.msi..", ok("tool.msi")},
      {"installer.zip", fails(kUnsupported)},
      {"app.MSIX", fails(kUnsupported)},
      {"\xd8\xa8\xd8\xb1\xd9\x86\xd8\xa7\xd9\x85\xd9\x87.exe", fails(kUnsupported)},  // "exe"
      {"dir/", fails(kBadName)},
      {"dir\\", fails(kBadName)},
      {"....", fails(kBadName)},
      {"", fails(kBadName)},
      {"()[] ", fails(kBadName)},
      {letters124 + ".exe", ok(letters124 + ".exe")},             // 128 bytes
      {letters124 + "a.exe", fails(kBadName)},                    // 129 bytes
      {"  " + letters124 + " (x).exe", fails(kBadName)},          // 129 once cleaned
      {"..." + letters124 + ".exe...", ok(letters124 + ".exe")},  // dots do not count
      {"\xc3\xa9" + letters124 + "\xc3\xa9.exe", ok(letters124 + ".exe")},
      // Every suffix, in any case; only the end counts.
      {"a.exe", ok("a.exe")},
      {"a.Msi", ok("a.Msi")},
      {"Tool-1.2_x86.AppImage", ok("Tool-1.2_x86.AppImage")},
      {"a.appimage", ok("a.appimage")},
      {"pkg.DEB", ok("pkg.DEB")},
      {"a.deb.exe", ok("a.deb.exe")},
      {"a.exe.deb", ok("a.exe.deb")},
      {"a.exe.zip", fails(kUnsupported)},
      {"a.exe ", ok("a.exe")},
      {"aexe", fails(kUnsupported)},
      {".exe", fails(kUnsupported)},
      {"..exe", fails(kUnsupported)},
      {"a.appimag", fails(kUnsupported)},
      {"exe", fails(kUnsupported)},
      // Traversal, separators and control bytes.
      {"../../etc/passwd.exe", ok("passwd.exe")},
      {"..\\..\\Windows\\x.msi", ok("x.msi")},
      {"a/b\\c/d.deb", ok("d.deb")},
      {"/", fails(kBadName)},
      {"a.exe/..", fails(kBadName)},
      {"a\0b.exe"s, ok("ab.exe")},
      {"\0.exe"s, fails(kUnsupported)},
      {"a\tb\r\n.msi", ok("ab.msi")},
      // Reserved device names of Windows mean nothing here.
      {"CON", fails(kUnsupported)},
      {"NUL.exe", ok("NUL.exe")},
      {"COM1.msi", ok("COM1.msi")},
      // Big inputs.
      {std::string(10000, '.'), fails(kBadName)},
      {std::string(10000, '.') + "a.exe", ok("a.exe")},
      {std::string(10000, 'x') + ".exe", fails(kBadName)},
      {std::string(10000, ' ') + "a.exe", ok("a.exe")},
  };
  for (const Case& c : cases)
    expect_answer(answer_of(sanitize_installer_name(c.name)), c.want, c.name);
}

TEST(Base64Lenient, DecodesByTable) {
  struct Case {
    std::string text;
    Answer want;
  };
  const Case cases[] = {
      {"TWFu", ok("Man")},
      {"TWE", ok("Ma")},
      {"TQ", ok("M")},
      {"T", ok("")},
      {"", ok("")},
      {"TWFu\r\nTWFu", ok("ManMan")},
      {"TQ==", ok("M")},
      {"TQ==junk!!-_\xff", ok("M")},
      {"TQ=", ok("M")},
      {"=TWFu", ok("")},
      {"TWF=u", ok("Ma")},
      {"TW-u", fails("bad base64")},
      {"TW_u", fails("bad base64")},
      {"TW\vu", fails("bad base64")},
      {"TW\fu", fails("bad base64")},
      {"TWFu\xc3\xa9", fails("bad base64")},
      {"TWFu\0"s, fails("bad base64")},
      {"TWFuTWFu!", fails("bad base64")},
      {"TR", ok("M")},  // the dropped bits need not be zero
      {" \tT W\nF\ru ", ok("Man")},
      {"TWFuTWFu", ok("ManMan")},
      {"TWFuTWFuTWFu", ok("ManManMan")},
      {"TWFuTWFuTWF", ok("ManManMa")},
      {"T\nWFuTWFuTWFu", ok("ManManMan")},
      {"TWFuTWFuTW\tFu", ok("ManManMan")},
      {"AAECAwQFBgcICQoLDA0ODw==",
       ok("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"s)},
      {"+/+/", ok("\xfb\xff\xbf")},
      {"////////", ok("\xff\xff\xff\xff\xff\xff")},
      {"AAAAAAAA", ok("\0\0\0\0\0\0"s)},
  };
  for (const Case& c : cases)
    expect_answer(answer_of(decode_base64_lenient(c.text)), c.want, c.text);
}

// A plain lenient base64 reader, one character at a time: it stops at the first '=', skips
// tab, line feed, carriage return and space, refuses any other character outside the
// alphabet and drops the bits of an unfinished byte. The reference for generated texts.
std::optional<std::string> reference_decode(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xff));
    }
  }
  return out;
}

std::string encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16 |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                              static_cast<unsigned char>(bytes[i + 2]));
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) << 16);
    if (rest == 2) n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

TEST(Base64Lenient, MatchesTheByteByByteReaderOnGeneratedTexts) {
  std::minstd_rand random(20240611);
  // Texts made mostly of the alphabet with some whitespace, padding and any other byte, so
  // that the group path and the byte path both run and hand over at every offset.
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int round = 0; round < 20000; ++round) {
    const std::size_t size = random() % 80;
    std::string text;
    const auto odd_rate = round % 4 == 0 ? 0 : 1 + random() % 40;
    for (std::size_t i = 0; i < size; ++i) {
      const auto pick = random() % 1000;
      if (odd_rate != 0 && pick < odd_rate) {
        text += static_cast<char>(random() % 256);
      } else if (pick < 60) {
        text += " \t\r\n"[random() % 4];
      } else {
        text += alphabet[random() % 64];
      }
    }
    const auto want = reference_decode(text);
    const auto got = decode_base64_lenient(text);
    ASSERT_EQ(got.ok(), want.has_value()) << "input: " << tamzo_test::printable(text);
    ASSERT_EQ(tamzo::is_lenient_base64(text), want.has_value())
        << "input: " << tamzo_test::printable(text);
    if (want) {
      ASSERT_EQ(*got, *want) << "input: " << tamzo_test::printable(text);
      // The same text in pieces cut anywhere.
      tamzo::Base64LenientState state;
      std::string pieces;
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t piece = std::min<std::size_t>(text.size() - at, 1 + random() % 13);
        std::string out(tamzo::base64_decode_bound(piece), '\0');
        const auto n = tamzo::decode_base64_lenient_step(text.substr(at, piece), state, out.data());
        ASSERT_TRUE(n.has_value()) << "input: " << tamzo_test::printable(text);
        pieces.append(out, 0, *n);
        at += piece;
      }
      ASSERT_EQ(pieces, *want) << "input: " << tamzo_test::printable(text);
    }
  }
  // Long runs of the alphabet with one other byte anywhere, or none, so that the block
  // path meets a refused, skipped or ending byte at every place in a block.
  for (int round = 0; round < 20000; ++round) {
    std::string text(32 + random() % 200, 'A');
    for (char& c : text) c = alphabet[random() % 64];
    if (round % 8 != 0) text[random() % text.size()] = static_cast<char>(random() % 256);
    const auto want = reference_decode(text);
    const auto got = decode_base64_lenient(text);
    ASSERT_EQ(got.ok(), want.has_value()) << "input: " << tamzo_test::printable(text);
    if (want) {
      ASSERT_EQ(*got, *want) << "input: " << tamzo_test::printable(text);
    }
  }
  // Every length of real data, with line breaks every 76 symbols.
  std::string bytes;
  for (int size = 0; size < 300; ++size) {
    std::string text = encode(bytes);
    for (std::size_t at = 76; at < text.size(); at += 78) text.insert(at, "\r\n");
    const auto got = decode_base64_lenient(text);
    ASSERT_TRUE(got.ok()) << "size " << size;
    ASSERT_EQ(*got, bytes) << "size " << size;
    bytes += static_cast<char>(random() % 256);
  }
}

TEST(UpdateProgress, PercentByTable) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t received;
    std::uint64_t total;
    std::int32_t percent;
  };
  const Case cases[] = {
      {0, 0, -1},       {12345, 0, -1},    {1, 3, 33},           {2, 3, 67},        {1, 200, 1},
      {995, 1000, 100}, {999, 1000, 100},  {994, 1000, 99},      {1000, 1000, 100}, {5, 3, 100},
      {kMax, 1, 100},   {0, 5, 0},         {1, 1000, 0},         {5, 1000, 1},      {3, 1000, 0},
      {1, kMax, 0},     {kMax, kMax, 100}, {kMax / 2, kMax, 50},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::update_percent(c.received, c.total), c.percent)
        << c.received << " of " << c.total;
    const tamzo::UpdateProgress progress = tamzo::update_progress(c.received, c.total);
    EXPECT_EQ(progress.received, c.received);
    EXPECT_EQ(progress.total, c.total);
    EXPECT_EQ(progress.percent, c.percent);
  }
}

TEST(UpdateProgress, PayloadTextByTable) {
  struct Case {
    tamzo::UpdateProgress progress;
    std::string text;
  };
  const Case cases[] = {
      {{1, 3, 33}, R"({"received":1,"total":3,"percent":33})"},
      {{0, 0, -1}, R"({"received":0,"total":0,"percent":-1})"},
      {{52428800, 52428800, 100}, R"({"received":52428800,"total":52428800,"percent":100})"},
      {{18446744073709551615u, 0, -1},
       R"({"received":18446744073709551615,"total":0,"percent":-1})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::update_progress_text(c.progress), c.text) << c.text;
  }
}

TEST(PathText, ReplacesInvalidUtf8ByTable) {
  const std::string r = "\xef\xbf\xbd";
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"/tmp/tamzo-update/a.exe", "/tmp/tamzo-update/a.exe"},
      {"/tmp/\xc3\xa9t\xc3\xa9/a.exe", "/tmp/\xc3\xa9t\xc3\xa9/a.exe"},
      {"/tmp/\xf0\x9f\x98\x80", "/tmp/\xf0\x9f\x98\x80"},
      {"/tmp/\xff/a", "/tmp/" + r + "/a"},
      {"\xc3", r},
      {"\xc0\xaf", r + r},          // overlong
      {"\xe0\x80\x80", r + r + r},  // overlong, three bytes
      {"\xed\xa0\x80", r + r + r},  // a surrogate
      {"\xf0\x9f\x98", r},          // cut short: one replacement
      {"\xf0\x9f\x98/x", r + "/x"},
      {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
      {"a\x80"
       "b",
       "a" + r + "b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::lossy_utf8(c.bytes), c.text) << tamzo_test::printable(c.bytes);
    EXPECT_EQ(tamzo::path_text(std::filesystem::path(c.bytes)), c.text)
        << tamzo_test::printable(c.bytes);
  }
}

TEST(UpdateInstallerCommand, ChoosesTheArgumentVectorByName) {
  struct Case {
    std::string path;
    std::vector<std::string> argv;
    bool no_window;
  };
  const std::string spaced = "/tmp/my temp/tamzo-update/.sealed-0a/Setup.exe";
  const Case cases[] = {
      {"/t/TamzoSetup.exe",
       {"cmd", "/C", "start", "", "/t/TamzoSetup.exe", "/S", "/UPDATE", "/R"},
       true},
      {"/t/SETUP.EXE", {"cmd", "/C", "start", "", "/t/SETUP.EXE", "/S", "/UPDATE", "/R"}, true},
      {"/t/p.Msi", {"cmd", "/C", "start", "", "/t/p.Msi", "/S", "/UPDATE", "/R"}, true},
      {spaced, {"cmd", "/C", "start", "", spaced, "/S", "/UPDATE", "/R"}, true},
      {"/t/Tamzo.AppImage", {"/t/Tamzo.AppImage"}, false},
      {"/t/tamzo.appimage", {"/t/tamzo.appimage"}, false},
      {"/t/tamzo.deb", {"xdg-open", "/t/tamzo.deb"}, false},
      {"/t/tamzo.exe.deb", {"xdg-open", "/t/tamzo.exe.deb"}, false},
  };
  for (const Case& c : cases) {
    const platform::Command command = tamzo::update_installer_command(c.path);
    EXPECT_EQ(command.argv, c.argv) << c.path;
    EXPECT_EQ(command.no_window, c.no_window) << c.path;
    EXPECT_EQ(command.stdin_mode, platform::Stdio::kInherit) << c.path;
    EXPECT_EQ(command.stdout_mode, platform::Stdio::kNull) << c.path;
    EXPECT_EQ(command.stderr_mode, platform::Stdio::kNull) << c.path;
  }
}

}  // namespace

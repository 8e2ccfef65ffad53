/*
 * Checks how the program finds its start language from what a Windows installer left in the
 * registry. The keys give candidate names, each candidate gives one `reg query`, the printed text
 * gives a number, and the number gives a language code or an empty string. The first three tests
 * pin the steps that need no process. The others run the whole chain, first against a recording
 * starter that answers from a map, then against a real process found through PATH.
 */
#include "src/main/boot_language.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/recording_starter.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace {

using base::Error;
using base::Result;
using platform::CapturedOutput;
using platform::Command;
using tamzo::BootLanguageKeys;

// Starts nothing and answers `reg query KEY ...` (KEY is argv[2]) from `output_by_key`; a
// key without an answer fails to start, as an absent `reg` does.
tamzo_test::RecordingStarter answering_reg(std::map<std::string, std::string> output_by_key) {
  tamzo_test::RecordingStarter starter(nullptr);
  // The map moves into the callback, so the answers live as long as the returned starter and not
  // just as long as this function's parameter.
  starter.on_capture =
      [output_by_key = std::move(output_by_key)](const Command& command) -> Result<CapturedOutput> {
    // The size is checked before argv[2] is read; a shorter command gets the same error as a key
    // without an answer.
    const auto found =
        command.argv.size() > 2 ? output_by_key.find(command.argv[2]) : output_by_key.end();
    if (found == output_by_key.end()) return Error{"No such file or directory"};
    // The first field is 1 in every answer, yet the tests below still expect a language, so the
    // result has to come from the text alone.
    return CapturedOutput{1, found->second};
  };
  return starter;
}

// Spells out the whole expected command. The table test compares argument vectors with it, and the
// PATH test runs it directly.
Command reg_query(const std::string& key) {
  return Command{{"reg", "query", key, "/v", "Installer Language"}, true};
}

// The maker, when present, comes first, even as an empty string. The second dot-separated part of
// the identifier follows: "io.tamzo.desktop.fenwardesk" gives "tamzo", and "io." gives an empty
// name. An identifier without a dot adds nothing, so with no maker the list is empty. The product
// name has no influence here.
TEST(BootLanguageCandidates, Table) {
  struct Case {
    BootLanguageKeys keys;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{std::nullopt, "io.tamzo.desktop.fenwardesk", "Tamzo-fenwardesk"}, {"tamzo"}},
      {{"Tamzo Ltd", "io.tamzo.desktop.fenwardesk", std::nullopt}, {"Tamzo Ltd", "tamzo"}},
      {{"", "io.tamzo", std::nullopt}, {"", "tamzo"}},
      {{std::nullopt, "fenwardesk", std::nullopt}, {}},
      {{"Maker", "fenwardesk", std::nullopt}, {"Maker"}},
      {{std::nullopt, "io..desktop", std::nullopt}, {""}},
      {{std::nullopt, "io.", std::nullopt}, {""}},
      {{std::nullopt, ".tamzo", std::nullopt}, {"tamzo"}},
      {{std::nullopt, "", std::nullopt}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::boot_language_candidates(c.keys), c.expected) << c.keys.identifier;
  }
}

// The number is the last piece of the text after splitting at Unicode white space, so "1 065"
// gives 65 and "1065 abc" gives nothing. That piece may start with one plus sign, must otherwise
// be ASCII digits, and must fit 32 bits: 4294967295 passes and 4294967296 does not. Invalid bytes
// spoil the result when they touch the last piece, not when they stand before it.
TEST(ParseInstallerLanguage, Table) {
  struct Case {
    std::string output;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"1065", 1065},
      {"+1065", 1065},
      {"  Installer Language    REG_SZ    1033\r\n", 1033},
      {"\r\nHKEY_CURRENT_USER\\Software\\tamzo\\Tamzo-fenwardesk\r\n"
       "    Installer Language    REG_SZ    1065\r\n\r\n",
       1065},
      {"REG_SZ\342\200\2031025\302\240", 1025},  // EM SPACE, NO-BREAK SPACE
      {"REG_SZ\343\200\2002052\302\205", 2052},  // IDEOGRAPHIC SPACE, NEXT LINE
      {"0001065", 1065},
      {"4294967295", 4294967295u},
      {"0", 0},
      {"", std::nullopt},
      {" \r\n\t ", std::nullopt},
      {"+", std::nullopt},
      {"++1065", std::nullopt},
      {"-1065", std::nullopt},
      {"-0", std::nullopt},
      {"0x429", std::nullopt},
      {"1065abc", std::nullopt},
      {"1065 abc", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"1 065", 65},
      {"\xd9\xa1\xd9\xa0\xd9\xa6\xd9\xa5", std::nullopt},  // Arabic-Indic digits
      {"1065\xff", std::nullopt},
      {"1065\xe2\x80\x8b", std::nullopt},  // ZERO WIDTH SPACE is not White_Space
      {"REG_SZ \xff 1065", 1065},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::parse_installer_language(c.output), c.expected) << "output: " << c.output;
  }
}

// The low ten bits decide. 1065 is 0x429, and 0x429 & 0x3ff is 0x29, Persian; 0xfffffc29 masks to
// the same value. 1033 and 2057 both mask to 9, English. A language without an entry, such as 2052
// (masked to 4), gives an empty string, not an error.
TEST(BootLanguageForLangid, Table) {
  struct Case {
    std::uint32_t langid;
    const char* expected;
  };
  const Case cases[] = {
      {1065, "fa"},          {0x29, "fa"},        {1033, "en"}, {2057, "en"},
      {1025, "ar"},          {0x3c01, "ar"},      {2052, ""},   {0, ""},
      {0x429 | 0x400, "fa"}, {0xfffffc29u, "fa"}, {0x3ff, ""},  {0x28, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::boot_language_for_langid(c.langid), c.expected) << c.langid;
  }
}

// The search goes through the candidates in order and stops at the first output that holds a
// number, even one with no known language: 2052 under the maker gives "" although the next key
// holds 1065. A failed start or a text without a number moves on to the next key. A missing
// product name leaves the key ending in a backslash.
TEST(ReadBootLanguage, Table) {
  const std::string kTamzo = "HKCU\\Software\\tamzo\\Tamzo-fenwardesk";
  const std::string kMaker = "HKCU\\Software\\Maker\\Tamzo-fenwardesk";
  const BootLanguageKeys with_maker{"Maker", "io.tamzo.desktop.fenwardesk", "Tamzo-fenwardesk"};
  const BootLanguageKeys without_maker{std::nullopt, "io.tamzo.desktop.fenwardesk",
                                       "Tamzo-fenwardesk"};
  const std::string reg_line = "    Installer Language    REG_SZ    ";
  struct Case {
    const char* name;
    BootLanguageKeys keys;
    std::map<std::string, std::string> outputs;
    // The keys that must be queried, in order; a key missing from `outputs` still belongs here,
    // because the failed start is recorded too.
    std::vector<std::string> expected_keys;
    const char* expected;
  };
  const Case cases[] = {
      {"one candidate, Persian", without_maker, {{kTamzo, reg_line + "1065\r\n"}}, {kTamzo}, "fa"},
      {"one candidate, no reg", without_maker, {}, {kTamzo}, ""},
      {"maker first", with_maker, {{kMaker, "1033"}, {kTamzo, "1065"}}, {kMaker}, "en"},
      {"unknown language ends the search",
       with_maker,
       {{kMaker, "2052"}, {kTamzo, "1065"}},
       {kMaker},
       ""},
      {"maker failing to start", with_maker, {{kTamzo, "1025"}}, {kMaker, kTamzo}, "ar"},
      {"negative is no number",
       with_maker,
       {{kMaker, "-1065"}, {kTamzo, "1033"}},
       {kMaker, kTamzo},
       "en"},
      {"hex is no number",
       with_maker,
       {{kMaker, "0x429"}, {kTamzo, "1065"}},
       {kMaker, kTamzo},
       "fa"},
      {"trailing letters",
       with_maker,
       {{kMaker, "1065abc"}, {kTamzo, "+1065"}},
       {kMaker, kTamzo},
       "fa"},
      {"error text of reg",
       with_maker,
       {{kMaker, "ERROR: The system was unable to find the specified registry key or value.\r\n"}},
       {kMaker, kTamzo},
       ""},
      {"invalid UTF-8 around the number",
       without_maker,
       {{kTamzo, "\xff\xfe REG_SZ 1065\r\n"}},
       {kTamzo},
       "fa"},
      {"no product name",
       {std::nullopt, "io.tamzo.x", std::nullopt},
       {{"HKCU\\Software\\tamzo\\", "1065"}},
       {"HKCU\\Software\\tamzo\\"},
       "fa"},
      {"no candidates", {std::nullopt, "fenwardesk", "Tamzo-fenwardesk"}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    tamzo_test::RecordingStarter starter = answering_reg(c.outputs);
    EXPECT_EQ(tamzo::read_boot_language(c.keys, starter), c.expected) << c.name;
    std::vector<std::vector<std::string>> expected_argvs;
    for (const std::string& key : c.expected_keys) expected_argvs.push_back(reg_query(key).argv);
    std::vector<std::vector<std::string>> argvs;
    for (const Command& command : starter.commands()) {
      argvs.push_back(command.argv);
      EXPECT_TRUE(command.no_window) << c.name;
    }
    // Comparing the full list also proves that nothing is queried after the key that settled the
    // answer.
    EXPECT_EQ(argvs, expected_argvs) << c.name;
  }
}

// The real starter with a stand-in `reg` on PATH, answering as the Windows program does.
TEST(ReadBootLanguage, RunsRegFromPath) {
  tamzo_test::ScratchDir dir;
  // The script appends its arguments to `calls`, each ended by a NUL so that the blank in
  // "Installer Language" stays unambiguous. For the maker key it writes to standard error and
  // exits with 1, which leaves standard output empty and sends the search to the second key.
  dir.write_program("reg",
                    "printf '%s\\0' \"$@\" >>\"$(dirname \"$0\")/calls\"\n"
                    "case \"$2\" in\n"
                    "  *\\\\Maker\\\\*) echo 'ERROR: The system was unable to find the specified"
                    " registry key or value.' >&2; exit 1;;\n"
                    "esac\n"
                    "printf '\\r\\nHKEY_CURRENT_USER\\\\Software\\\\tamzo\\\\Tamzo-fenwardesk\\r\\n"
                    "    Installer Language    REG_SZ    1065\\r\\n\\r\\n'");
  // The script calls `dirname`, so the rest of PATH has to stay reachable. The variable must also
  // hold until the direct run at the end of this test.
  tamzo_test::ScopedEnv on_path = tamzo_test::path_first(dir.path());
  const BootLanguageKeys keys{"Maker", "io.tamzo.desktop.fenwardesk", "Tamzo-fenwardesk"};
  EXPECT_EQ(tamzo::read_boot_language(keys, platform::system_process_starter()), "fa");

  // Read before the direct run below, which would append a third record.
  const std::string calls = tamzo_test::read_file(dir.path() / "calls");
  using namespace std::string_literals;
  // The `s` suffix keeps the embedded NULs; a plain literal would end at the first one.
  EXPECT_EQ(calls,
            "query\0HKCU\\Software\\Maker\\Tamzo-fenwardesk\0/v\0Installer Language\0"
            "query\0HKCU\\Software\\tamzo\\Tamzo-fenwardesk\0/v\0Installer Language\0"s);

  // Shows that the starter hands over standard output byte for byte, carriage returns and blank
  // lines included, and that the parser copes with exactly that text.
  auto output = platform::system_process_starter().run_capture_stdout(
      reg_query("HKCU\\Software\\tamzo\\Tamzo-fenwardesk"));
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->standard_output,
            "\r\nHKEY_CURRENT_USER\\Software\\tamzo\\Tamzo-fenwardesk\r\n"
            "    Installer Language    REG_SZ    1065\r\n\r\n");
  EXPECT_EQ(tamzo::parse_installer_language(output->standard_output), 1065u);
}

// PATH names one empty folder, so `reg` cannot start for either key. The caller sees an empty
// language, not an error.
TEST(ReadBootLanguage, NoRegProgramGivesEmpty) {
  tamzo_test::ScratchDir dir;
  const tamzo_test::ScopedEnv path("PATH", dir.path().string());
  const BootLanguageKeys keys{"Maker", "io.tamzo.desktop.fenwardesk", "Tamzo-fenwardesk"};
  EXPECT_EQ(tamzo::read_boot_language(keys, platform::system_process_starter()), "");
}

}  // namespace

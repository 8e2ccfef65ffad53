/*
 * Checks the window commands and the offline page, mostly through tables of inputs and expected
 * results. Rows that need the panel's own host carry a placeholder, which on_host fills in before
 * the address is parsed. The open-window tests hand the command a recording starter and inspect
 * the command it recorded, so no second window appears. The offline page is first searched as
 * text, then its script is run in Node. ASSERT guards what a test cannot go on without, while
 * loops use EXPECT so that one bad row does not hide the rest.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/current_executable.h"
#include "scripts/page_script.h"
#include "src/main/addresses.h"
#include "src/main/offline_page.h"
#include "src/main/quoted_literal.h"
#include "src/main/window_commands.h"
#include "tests/support/recording_starter.h"
#include "tests/support/scratch_dir.h"

namespace {

using base::Error;
using base::Result;
using platform::Command;

constexpr double kInf = std::numeric_limits<double>::infinity();
// NaN compares unequal to everything and is neither below nor above a limit, so plain comparisons
// would let it through; the ClampDimension table gives it rows of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Needs a panel address that parses and has a host, since both results are dereferenced directly.
std::string panel_host() { return std::string(*url::parse(tamzo::panel_address())->host()); }

// Replaces each "{host}" by the panel's host, so that the cases hold for every build.
std::string on_host(std::string text) {
  const std::string host = panel_host();
  // The search resumes behind the inserted host, so inserted text is not scanned again and the
  // loop ends whatever the host contains.
  for (std::size_t at = text.find("{host}"); at != std::string::npos;
       at = text.find("{host}", at + host.size())) {
    // 6 is the length of the placeholder, braces included.
    text.replace(at, 6, host);
  }
  return text;
}

// Changes only a to z and leaves other bytes alone, so digits, dots and hyphens in a host survive.
// It serves to show that capitals in a host make no difference.
std::string upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// ---- window commands: the pure rules ----

TEST(SanitizeWindowLabel, Table) {
  // Holds each kind of character a label may keep, and at 60 characters is longer than the limit
  // of 48. Its first 48 characters run from a to z and then from A to V.
  const std::string sixty = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345_-";
  ASSERT_EQ(sixty.size(), 60u);
  struct Case {
    std::optional<std::string> label;
    std::string expected;
  };
  // Characters other than ASCII letters, digits, hyphen and underscore are dropped, not replaced:
  // "Private A.b_c-9" loses its space and dot and becomes "PrivateAb_c-9". The default name
  // appears when nothing is left, so absent, empty, blank and purely Persian labels share it. The
  // row with a NUL passes its length explicitly, because a plain literal would end at the NUL.
  const Case cases[] = {
      {std::nullopt, "tamzo-game"},
      {"", "tamzo-game"},
      {"   ", "tamzo-game"},
      {"...", "tamzo-game"},
      {"بازی", "tamzo-game"},
      {" . بازی é\t", "tamzo-game"},
      {"private-a", "private-a"},
      {"Private A.b_c-9", "PrivateAb_c-9"},
      {"tamzo-battle-بازی-7", "tamzo-battle--7"},
      {"a/b\\c:d*e", "abcde"},
      {std::string("x\0y", 3), "xy"},
      {sixty, sixty.substr(0, 48)},
      // Only kept characters count towards the 48.
      {". . " + sixty, sixty.substr(0, 48)},
      {sixty.substr(0, 47) + "  é" + sixty.substr(47), sixty.substr(0, 48)},
      {std::string(48, 'q'), std::string(48, 'q')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::sanitize_window_label(c.label), c.expected)
        << "label: " << (c.label ? "\"" + *c.label + "\"" : "absent");
  }
}

// Unlike a label, a title is passed through untouched: empty and blank titles stay as they are,
// markup characters are not escaped, and only an absent title gets the default.
TEST(WindowTitleOrDefault, Table) {
  struct Case {
    std::optional<std::string> title;
    std::string expected;
  };
  const Case cases[] = {
      {std::nullopt, "تامزو"},
      {"", ""},
      {"  ", "  "},
      {"Battle <1> & \"co\"", "Battle <1> & \"co\""},
      {"تامزو", "تامزو"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::window_title_or_default(c.title), c.expected)
        << "title: " << (c.title ? "\"" + *c.title + "\"" : "absent");
  }
}

// Each rule has a default, a lower and an upper limit. Absent and NaN give the default, anything
// outside the limits gives the nearer limit, and values inside pass unrounded. For the ctl width,
// 319.999 gives 320, 1024.5 stays 1024.5 and 7680.001 gives 7680.
TEST(ClampDimension, Table) {
  struct Case {
    const char* rule_name;
    tamzo::DimensionRule rule;
    std::optional<double> value;
    double expected;
  };
  // The infinities count as very large and very small numbers and end at a limit, not at the
  // default. The open rules have higher minimums than the ctl rules: a width of 100 becomes 480
  // instead of 320, a height of 100 becomes 360.
  const Case cases[] = {
      {"ctl width", tamzo::kCtlWidth, std::nullopt, 1280},
      {"ctl width", tamzo::kCtlWidth, 100, 320},
      {"ctl width", tamzo::kCtlWidth, 320, 320},
      {"ctl width", tamzo::kCtlWidth, 319.999, 320},
      {"ctl width", tamzo::kCtlWidth, 1024.5, 1024.5},
      {"ctl width", tamzo::kCtlWidth, 7680, 7680},
      {"ctl width", tamzo::kCtlWidth, 7680.001, 7680},
      {"ctl width", tamzo::kCtlWidth, 0, 320},
      {"ctl width", tamzo::kCtlWidth, -0.0, 320},
      {"ctl width", tamzo::kCtlWidth, -5000, 320},
      {"ctl width", tamzo::kCtlWidth, 1e300, 7680},
      {"ctl width", tamzo::kCtlWidth, std::numeric_limits<double>::max(), 7680},
      {"ctl width", tamzo::kCtlWidth, std::numeric_limits<double>::lowest(), 320},
      {"ctl width", tamzo::kCtlWidth, std::numeric_limits<double>::denorm_min(), 320},
      {"ctl width", tamzo::kCtlWidth, kInf, 7680},
      {"ctl width", tamzo::kCtlWidth, -kInf, 320},
      {"ctl width", tamzo::kCtlWidth, kNaN, 1280},
      {"ctl width", tamzo::kCtlWidth, -kNaN, 1280},
      {"ctl height", tamzo::kCtlHeight, std::nullopt, 800},
      {"ctl height", tamzo::kCtlHeight, 10000, 4320},
      {"ctl height", tamzo::kCtlHeight, 10, 240},
      {"ctl height", tamzo::kCtlHeight, kNaN, 800},
      {"ctl height", tamzo::kCtlHeight, kInf, 4320},
      {"ctl height", tamzo::kCtlHeight, -kInf, 240},
      {"open width", tamzo::kOpenWidth, std::nullopt, 1280},
      {"open width", tamzo::kOpenWidth, 100, 480},
      {"open width", tamzo::kOpenWidth, 479.5, 480},
      {"open width", tamzo::kOpenWidth, 9000, 7680},
      {"open width", tamzo::kOpenWidth, kNaN, 1280},
      {"open width", tamzo::kOpenWidth, -kInf, 480},
      {"open height", tamzo::kOpenHeight, std::nullopt, 800},
      {"open height", tamzo::kOpenHeight, 100, 360},
      {"open height", tamzo::kOpenHeight, 10000, 4320},
      {"open height", tamzo::kOpenHeight, kNaN, 800},
      {"open height", tamzo::kOpenHeight, kInf, 4320},
  };
  for (const Case& c : cases) {
    const double got = tamzo::clamp_dimension(c.value, c.rule);
    // NaN would fail the comparison below as well, as it equals nothing; this line names that
    // cause in the output.
    EXPECT_FALSE(std::isnan(got)) << c.rule_name << " " << (c.value ? *c.value : -1.0);
    EXPECT_EQ(got, c.expected) << c.rule_name << " value "
                               << (c.value ? std::to_string(*c.value) : "absent");
  }
}

TEST(ParseWindowCtlOp, Table) {
  using Op = tamzo::WindowCtlOp;
  struct Case {
    std::string name;
    std::optional<Op> expected;
  };
  // Names match exactly: no trimming and no folding of case. The row with a trailing NUL is five
  // characters long, so a comparison that stopped at the NUL would wrongly take it for "size".
  const Case cases[] = {
      {"size", Op::kSize},
      {"close", Op::kClose},
      {"front", Op::kFront},
      {"framed", Op::kFramed},
      {"maximize", Op::kMaximize},
      {"frameless", Op::kFrameless},
      {"fullscreen", Op::kFullscreen},
      {"Size", std::nullopt},
      {"SIZE", std::nullopt},
      {"size ", std::nullopt},
      {" size", std::nullopt},
      {std::string("size\0", 5), std::nullopt},
      {"minimize", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::parse_window_ctl_op(c.name), c.expected) << "op \"" << c.name << "\"";
  }
}

// The scheme must be https and the whole host must be equal. Port, path, query, fragment and
// credentials play no part. Rows with the panel's host as a prefix of a longer host, or inside the
// path, show that a substring search would not do.
TEST(OnPanelHost, Table) {
  const auto panel = url::parse(tamzo::panel_address());
  ASSERT_TRUE(panel);
  struct Case {
    std::string address;
    bool expected;
  };
  const Case cases[] = {
      {"https://{host}/w", true},
      {"https://{host}:8443/other?x=1#f", true},
      {"HTTPS://" + upper_ascii(panel_host()) + "/w", true},
      {"https://user:pw@{host}/w", true},
      {"http://{host}/w", false},
      {"wss://{host}/w", false},
      {"https://{host}.evil.test/w", false},
      {"https://evil.test/{host}", false},
      {"https://www.tamzo.test/w", false},
      {"https://127.0.0.1/w", false},
      {"https://{host}./w", false},
  };
  for (const Case& c : cases) {
    const std::string address = on_host(c.address);
    const auto parsed = url::parse(address);
    EXPECT_TRUE(parsed) << address;
    // The failed expectation above does not leave the loop, so the result is tested again before
    // it is dereferenced.
    if (parsed) {
      EXPECT_EQ(tamzo::on_panel_host(*parsed, *panel), c.expected) << address;
    }
  }
}

TEST(FurtherWindowScript, PanelGlobalThenPageScript) {
  const auto panel = url::parse(tamzo::panel_address());
  ASSERT_TRUE(panel);
  const std::string script = tamzo::further_window_script(*panel);
  // The global is set before the page script, so that the script can read it from its first
  // statement. The address goes in as a quoted literal, in the serialized form that href() gives.
  EXPECT_EQ(script, "window.__TZ_PANEL_URL=" + tamzo::quoted_literal(panel->href()) + ";\n" +
                        std::string(tamzo::scripts::page_script()));
  // The text compared above includes the page script, so this also demands that page_script()
  // itself does not contain the name.
  EXPECT_EQ(script.find("__TZ_BOOT_LANG"), std::string::npos);
}

// ---- tamzo_open_app_window ----

// Starts nothing; answers every detached start with `answer`.
tamzo_test::RecordingStarter answering_detached(base::Status answer) {
  tamzo_test::RecordingStarter starter(nullptr);
  starter.on_detached = tamzo_test::always(std::move(answer));
  return starter;
}

TEST(CurrentExecutable, IsThisTestProgram) {
  const auto path = platform::current_executable();
  // The streamed text is evaluated only when the check fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(path) << path.error();
  EXPECT_TRUE(std::filesystem::path(*path).is_absolute()) << *path;
  // Linux keeps a link to the running program under this path, and canonical() resolves it to the
  // real file. The answer must therefore be free of symbolic links too.
  EXPECT_EQ(std::filesystem::path(*path), std::filesystem::canonical("/proc/self/exe"));
  // Tied to the name of the built test binary; renaming that target means changing this string.
  EXPECT_EQ(std::filesystem::path(*path).filename(), "test_window_offline");
}

// The address is parsed first and its host checked second, which decides the error: text that does
// not parse is a "bad address", while a valid address elsewhere, a file address included, is a
// "foreign host".
TEST(OpenAppWindow, Table) {
  const auto self = platform::current_executable();
  ASSERT_TRUE(self) << self.error();
  struct Case {
    std::string address;
    std::optional<std::string> started_with;  // the argument; nullopt: nothing starts
    std::optional<std::string> error;
  };
  // What gets started is the address as the parser writes it, not as it was typed. In the second
  // row scheme and host turn to lower case, the space becomes %20 and the quotes in the query
  // become %22. A bare host gains its final slash.
  const Case cases[] = {
      {"https://{host}/app/other", "https://{host}/app/other", std::nullopt},
      {"HTTPS://" + upper_ascii(panel_host()) + ":8443/a b?q=\"x\"#f",
       "https://{host}:8443/a%20b?q=%22x%22#f", std::nullopt},
      {"https://{host}", "https://{host}/", std::nullopt},
      {"http://{host}/app/other", std::nullopt, "foreign host refused"},
      {"https://www.tamzo.test/app", std::nullopt, "foreign host refused"},
      {"https://127.0.0.1/app", std::nullopt, "foreign host refused"},
      {"file:///etc/passwd", std::nullopt, "foreign host refused"},
      {"not a url", std::nullopt, "bad address"},
      {"", std::nullopt, "bad address"},
      {"https://", std::nullopt, "bad address"},
      {"https://{host}/\xff", std::nullopt, "bad address"},
  };
  for (const Case& c : cases) {
    const std::string address = on_host(c.address);
    // A new starter for each row keeps the recorded commands of earlier rows out of the counts
    // below.
    tamzo_test::RecordingStarter starter = answering_detached(base::ok_status());
    const tamzo::CommandResult result = tamzo::tamzo_open_app_window(address, starter);
    const std::vector<Command> started = starter.commands(tamzo_test::StartKind::kDetached);
    if (c.error) {
      EXPECT_FALSE(result) << address;
      if (!result) {
        EXPECT_EQ(result.error(), *c.error) << address;
      }
      // A refusal must come before any start, so the error text alone is not enough.
      EXPECT_TRUE(started.empty()) << address;
      continue;
    }
    EXPECT_TRUE(result) << address << ": " << result.error();
    if (result) {
      // Success carries a null value; there is nothing to report to the caller.
      EXPECT_TRUE(result->is_null()) << address;
    }
    EXPECT_EQ(started.size(), 1u) << address;
    // Leaves this row before started[0] is read, which would be out of range if nothing was
    // recorded.
    if (started.size() != 1) continue;
    const Command& command = started[0];
    // The new window is this same program run again, with the address as its one argument. It goes
    // in as a separate argv entry, so no quoting is needed.
    EXPECT_EQ(command.argv, (std::vector<std::string>{*self, on_host(*c.started_with)})) << address;
    EXPECT_FALSE(command.no_window) << address;
    EXPECT_EQ(command.stdin_mode, std::nullopt) << address;
    EXPECT_EQ(command.stdout_mode, platform::Stdio::kInherit) << address;
    EXPECT_EQ(command.stderr_mode, platform::Stdio::kInherit) << address;
  }
}

// The starter's error text reaches the caller unaltered, and the single recorded command shows
// that a failed start is not tried again.
TEST(OpenAppWindow, StartFailureAnswersItsText) {
  tamzo_test::RecordingStarter starter = answering_detached(Error{"Permission denied"});
  const auto result = tamzo::tamzo_open_app_window(on_host("https://{host}/x"), starter);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Permission denied");
  EXPECT_EQ(starter.commands(tamzo_test::StartKind::kDetached).size(), 1u);
}

// ---- offline page ----

TEST(OfflineErrorNumber, ByFailure) {
  using fw::LoadFailure;
  // No value and 0 mean different things: kNoPage has no error number at all, while kOther has the
  // number 0. A caller must test for presence, not for zero.
  const std::pair<LoadFailure, std::optional<int>> cases[] = {
      {LoadFailure::kNoPage, std::nullopt},    {LoadFailure::kCertificateInvalid, 5},
      {LoadFailure::kServerUnreachable, 6},    {LoadFailure::kTimeout, 7},
      {LoadFailure::kConnectionReset, 10},     {LoadFailure::kCannotConnect, 12},
      {LoadFailure::kHostNameNotResolved, 13}, {LoadFailure::kOther, 0},
  };
  for (const auto& [failure, number] : cases) {
    EXPECT_EQ(tamzo::offline_error_number(failure), number) << static_cast<int>(failure);
  }
}

TEST(HtmlEscape, Table) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Input is taken as raw text, so an entity already in it is escaped again: "&lt;" becomes
  // "&amp;lt;". The ampersands that escaping itself adds must stay single, so "<" gives "&lt;".
  // The apostrophe is left alone, hence the result suits text and double-quoted attributes but not
  // single-quoted ones. A NUL does not end the text.
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&", "&amp;"},
      {"&amp;", "&amp;amp;"},
      {"<script>", "&lt;script&gt;"},
      {"\"quoted\"", "&quot;quoted&quot;"},
      {"it's", "it's"},
      {"a&<>\"'b", "a&amp;&lt;&gt;&quot;'b"},
      {"&lt;", "&amp;lt;"},
      {"میزِ فنوارد", "میزِ فنوارد"},
      {std::string("a\0<", 3), std::string("a\0&lt;", 6)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tamzo::html_escape(c.text), c.expected) << c.text;
  }
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Moves on by one character, not by the length of the match, so overlapping matches count too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(OfflinePage, HeadingIsEscapedInTitleAndHeading) {
  struct Case {
    std::string heading;
    std::string shown;
  };
  // The heading may itself contain the template's markers. They have to come out as ordinary text,
  // which fails if a marker is filled in after the heading and the whole page is searched again.
  const Case cases[] = {
      {"Fenward Desk", "Fenward Desk"},
      {"میزِ فنوارد", "میزِ فنوارد"},
      {"A<b & c", "A&lt;b &amp; c"},
      {"</title><script>x()</script>", "&lt;/title&gt;&lt;script&gt;x()&lt;/script&gt;"},
      {"\"@ERROR@\" @HEADING@", "&quot;@ERROR@&quot; @HEADING@"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string page = tamzo::offline_page_html(c.heading, 12, "https://x.test/");
    EXPECT_NE(page.find("<title>" + c.shown + "</title>"), std::string::npos) << c.heading;
    EXPECT_NE(page.find("<h1>" + c.shown + "</h1>"), std::string::npos) << c.heading;
    EXPECT_NE(page.find("<small>کدِ خطا · error 12</small>"), std::string::npos) << c.heading;
    // The page has one script element of its own; a second would mean that the heading got through
    // unescaped.
    EXPECT_EQ(count_of(page, "<script>"), 1u) << c.heading;
    // The heading is shown twice, in the title and in the h1. A marker that came with the heading
    // therefore appears twice, and for the other rows none may remain.
    EXPECT_EQ(count_of(page, "@HEADING@"), count_of(c.shown, "@HEADING@") * 2) << c.heading;
  }
}

TEST(OfflinePage, ErrorText) {
  struct Case {
    int status;
    std::string text;
  };
  // The smallest int is written as a subtraction because 2147483648 by itself does not fit a
  // 32-bit int.
  const Case cases[] = {
      {0, "کدِ خطا · error 0"},
      {12, "کدِ خطا · error 12"},
      {-1, "کدِ خطا · error -1"},
      {-2147483647 - 1, "کدِ خطا · error -2147483648"},
      {2147483647, "کدِ خطا · error 2147483647"},
  };
  for (const Case& c : cases) {
    const std::string page = tamzo::offline_page_html("Fenward Desk", c.status, "https://x.test/");
    EXPECT_NE(page.find("<small>" + c.text + "</small>"), std::string::npos) << c.status;
  }
}

TEST(OfflinePage, FixedParts) {
  const std::string page = tamzo::offline_page_html("Fenward Desk", 0, "https://x.test/");
  // These strings are compared byte for byte, so any change to the page's wording, colours or
  // attributes has to be made here as well.
  const std::string parts[] = {
      "<!doctype html>",
      "<html lang=\"fa\" dir=\"rtl\">",
      "<meta charset=\"utf-8\">",
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">",
      "background:#0b1220",
      "font-family:Vazirmatn,\"Segoe UI\",Tahoma,sans-serif",
      "📡",
      // The last word holds a zero-width non-joiner.
      "<p>به کارسازِ تامزو دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره "
      "می\u200cکوشیم.</p>",
      "<p class=\"en\">The Tamzo server cannot be reached. Check the internet connection — we "
      "retry every 10 seconds.</p>",
      "<button id=\"r\">دوباره بکوش · Retry</button>",
  };
  for (const std::string& part : parts) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  // A script runs as soon as the parser reaches it, and this one looks up the button at once, so
  // the markup has to come first. A missing main element fails too, as npos is the largest value.
  EXPECT_LT(page.find("</main>"), page.find("<script>"));
}

// Evaluates the script of each page with stand-ins for the browser objects it uses:
// U must be the expected text exactly, the button and a 10 s interval must both call go,
// and go must replace the location with U. The script is cut out where an HTML parser
// would end it, so a literal that closes the element early fails.
constexpr const char* kPageScriptCheck = R"JS(
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const folder = process.argv[2];
let failed = 0;
let checked = 0;
for (const name of fs.readdirSync(folder).filter((n) => n.endsWith('.html')).sort()) {
  const page = fs.readFileSync(path.join(folder, name), 'utf8');
  const expected = fs.readFileSync(path.join(folder, name.replace(/\.html$/, '.txt')), 'utf8');
  const problems = [];
  const open = page.search(/<script[\s>]/i);
  const start = page.indexOf('>', open) + 1;
  const end = page.slice(start).search(/<\/script[\s\/>]/i);
  if (open < 0 || end < 0) {
    problems.push('no script element');
  } else {
    const script = page.slice(start, start + end);
    const calls = { replace: [], interval: [], element: [] };
    const button = {};
    const location = { replace: (u) => calls.replace.push(u) };
    const document = { getElementById: (id) => (calls.element.push(id), button) };
    const setInterval = (fn, ms) => calls.interval.push([fn, ms]);
    try {
      const got = new Function('location', 'document', 'setInterval',
          script + '\n;return {U: U, go: go};')(location, document, setInterval);
      if (got.U !== expected) problems.push(`U is ${JSON.stringify(got.U)}`);
      if (JSON.stringify(calls.element) !== '["r"]') problems.push('looked up ' + calls.element);
      if (button.onclick !== got.go) problems.push('button does not call go');
      if (calls.interval.length !== 1 || calls.interval[0][0] !== got.go ||
          calls.interval[0][1] !== 10000) {
        problems.push('no 10000 ms interval running go');
      }
      got.go();
      if (calls.replace.length !== 1 || calls.replace[0] !== expected) {
        problems.push('go replaced the location with ' + JSON.stringify(calls.replace));
      }
    } catch (error) {
      problems.push('script failed: ' + error.message);
    }
  }
  ++checked;
  if (problems.length) {
    ++failed;
    console.log(`FAIL ${name} (expected ${JSON.stringify(expected)}): ${problems.join('; ')}`);
  }
}
console.log(`${checked - failed} of ${checked} pages passed`);
process.exit(failed === 0 && checked > 0 ? 0 : 1);
)JS";

// The address sits inside a JavaScript string inside an HTML script element, so it must survive
// two parsers. Searching the text cannot prove that; running the script and comparing its value
// with the original address can.
TEST(OfflinePage, RetryLiteralEvaluatesToTheAddressInNode) {
  // Each row aims at one way to break the literal: quotes, backslashes, closing tags in odd
  // spellings, line ends, U+2028 and U+2029, or entities, which HTML does not decode inside a
  // script. The NUL is followed by the digit 1, because a NUL written as \0 would merge with that
  // digit into an octal escape. Adding a row also changes the total expected at the end.
  const std::string addresses[] = {
      tamzo::panel_address(),
      "https://localhost/app/fenwardesk?standalone=1&sv=1.0.0.11",
      "https://localhost/p?q=%22a\"b\\c#h",
      "https://localhost/</script><script>alert(1)</script>",
      "https://localhost/</SCRIPT >x</script/",
      "https://localhost/<!--<script>",
      "https://localhost/\u2028line\u2029para",
      "https://localhost/a&amp;b&lt;&#x3c;",
      "https://localhost/tab\tcr\rlf\nnul" + std::string(1, '\0') + "1",
      "https://localhost/\\u{3c}'single'`tick`${x}",
      "https://localhost/بازی?عنوان=میزِ\u200cفنوارد",
      "",
  };
  tamzo_test::ScratchDir folder;
  int index = 0;
  for (const std::string& address : addresses) {
    char name[16];
    // Two digits keep the checker's sorted output in table order, with case02 ahead of case10. The
    // page and its expected text share a name, by which the checker pairs them.
    std::snprintf(name, sizeof name, "case%02d", index++);
    const std::string page = tamzo::offline_page_html("Fenward Desk", 6, address);
    folder.write(std::string(name) + ".html", page);
    folder.write(std::string(name) + ".txt", address);
    EXPECT_EQ(count_of(page, "</script>"), 1u) << address;
    // Inside a script, "<!--" followed by "<script" makes an HTML parser pass over the next
    // closing tag, so the opening of a comment must not appear literally.
    EXPECT_EQ(page.find("<!--"), std::string::npos) << address;
  }
  // Lies in the same folder as the pages, which does no harm because the checker reads only names
  // ending in .html.
  const auto checker = folder.write("check.js", kPageScriptCheck);
  // Error output is merged into the pipe, so a crash in Node shows up in the failure message. The
  // quotes keep paths with spaces in one piece.
  const std::string command = std::string(TAMZO_NODE_EXECUTABLE) + " '" + checker.string() + "' '" +
                              folder.path().string() + "' 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // The output is read to its end first, so the child is not cut off while still writing. The
  // result is 0 only if Node exited normally with code 0.
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  // The checker is content with any number of pages above zero, so the count is pinned here to
  // catch pages that were not written or not found.
  EXPECT_NE(output.find("12 of 12 pages passed"), std::string::npos) << output;
}

}  // namespace

// The message reader against the DOM reader it replaced: generated messages of every JSON
// shape and depth, and broken forms of them, get the same answer from both.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ipc/message.h"
#include "tests/framework/ipc_dom_reader.h"
#include "tests/support/printable.h"

namespace fw {
namespace {

using nlohmann::json;

// Equal values of equal kinds: 1, 1u and 1.0 are three different readings, as are 0.0 and -0.0.
bool same_json(const json& a, const json& b) {
  // Needed because nlohmann's == converts between number kinds and would call 1, 1u and 1.0 equal.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::array:
    case json::value_t::object: {
      if (a.size() != b.size()) return false;
      // Objects are kept sorted by name, so walking both in step pairs equal names whatever their
      // order in the text. The size check above keeps y from running past its end.
      for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (a.is_object() && x.key() != y.key()) return false;
        if (!same_json(*x, *y)) return false;
      }
      return true;
    }
    case json::value_t::number_float:
      // Compares the bits, since == on doubles holds for 0.0 and -0.0.
      return std::bit_cast<std::uint64_t>(a.get<double>()) ==
             std::bit_cast<std::uint64_t>(b.get<double>());
    default:
      return a == b;
  }
}

std::string described(const base::Result<IpcMessage>& message) {
  if (!message.ok()) return "error \"" + message.error() + "\"";
  // The replace handler keeps dump() from throwing on a string that is not valid UTF-8, which
  // would hide the mismatch being reported.
  return "key " + tamzo_test::printable(message->key) + ", cmd " +
         tamzo_test::printable(message->command) + ", args " +
         tamzo_test::printable(message->args.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Two failures agree only if their error texts are the same, so the reader must also refuse a text
// for the same reason.
bool same_answer(const base::Result<IpcMessage>& a, const base::Result<IpcMessage>& b) {
  if (a.ok() != b.ok()) return false;
  if (!a.ok()) return a.error() == b.error();
  return a->key == b->key && a->command == b->command && same_json(a->args, b->args);
}

// Builds random JSON texts out of tokens, with value(), array() and object() calling each other.
// All choices come from the one generator, so a seed repeats the same run with the same standard
// library, and adding or removing a draw changes every text after it.
class Texts {
 public:
  explicit Texts(std::uint64_t seed) : random_(seed) {}

  // Uniform over 0 to n - 1. n must be at least 1, because 0 would wrap round to the largest
  // size_t.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool one_in(std::size_t n) { return below(n) == 0; }
  template <class T, std::size_t N>
  const T& any(const T (&items)[N]) {
    return items[below(N)];
  }

  std::string blank() {
    // Four of the eight entries are empty, so about half the gaps have no white space.
    static const char* const blanks[] = {"", "", "", "", " ", "\n", "\t \r\n", "  "};
    return any(blanks);
  }

  std::string number() {
    // Crowded around the places where a number changes its kind or its result: 9223372036854775807
    // and 18446744073709551615 are the largest signed and unsigned 64-bit integers, each followed
    // by its successor, and 1.7976931348623157e308 is the largest double. Others have extreme
    // exponents or more digits than a double can hold.
    static const char* const numbers[] = {
        "0",
        "-0",
        "1",
        "-1",
        "42",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "18446744073709551615",
        "18446744073709551616",
        "18446744073709552000",
        "123456789012345678901234567890",
        "-123456789012345678901234567890",
        "0.5",
        "-0.0",
        "0.0",
        "1e3",
        "1E+3",
        "1e-3",
        "-2.5E-3",
        "2.5e-310",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "4.9e-324",
        "1e-400",
        "1e400",
        "0.1",
        "3.141592653589793238462643383279502884197",
        "1.00000000000000011102230246251565404236316680908203125",
        "123.456e7",
        "1e0",
        "0e10",
        "-0e-0",
        "100000000000000000000000000000000000000000000000000000000000000000000000",
        "0.5184467440737095516164152979002747204",
        "12345678901234567890.5",
        "100000000000000000000e0000000000000000000000000",
        "1e-18446744073709551616400",
        "1e18446744073709551616",
        "0e18446744073709551616",
        "0.00000000000000000000000001234",
        "-1.000000000000000000000000000000000001e-5"};
    switch (below(4)) {
      case 0:
        return std::to_string(static_cast<std::int64_t>(random_()));
      case 1:
        // The shift of 0 to 63 bits spreads the values over all lengths; a plain 64-bit draw would
        // nearly always have 19 or 20 digits.
        return std::to_string(random_() >> below(64));
      case 2: {
        char text[40];
        // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
        // ones, which rules out infinity and NaN, for which JSON has no form. Seventeen
        // significant digits are enough to read the same double back.
        std::snprintf(text, sizeof text, "%.17g",
                      std::bit_cast<double>(random_() & 0x7fefffffffffffffu));
        return text;
      }
      default:
        return any(numbers);
    }
  }

  std::string string_token() {
    static const char* const pieces[] = {"a",
                                         "text",
                                         " ",
                                         "[[{",
                                         "}]",
                                         ":,",
                                         "\xc3\xa9",
                                         "\xe2\x82\xac",
                                         "\xf0\x9f\x98\x80",
                                         "\\\"",
                                         "\\\\",
                                         "\\/",
                                         "\\b",
                                         "\\f",
                                         "\\n",
                                         "\\r",
                                         "\\t",
                                         "\\u00e9",
                                         "\\u0000",
                                         "\\u001f",
                                         "\\ud83d\\ude00",
                                         "\\uD83D\\uDE00",
                                         "\\ud800",
                                         "\\udc00",
                                         "\\uDBFF",
                                         "\\u20ac",
                                         "\\uFFFF",
                                         "'",
                                         "`",
                                         "key",
                                         "cmd",
                                         "args"};
    std::string out = "\"";
    // One string in 200 starts with a run of 65535, 65536 or 65537 letters: 64 << 10 is 65536, and
    // below(3) - 1 moves it by -1, 0 or 1.
    if (one_in(200)) {
      // Longer than the pieces the reader searches for escapes, with one or none at the end.
      out.append((64u << 10) + below(3) - 1, 'A');
      if (one_in(2)) out += "\\n";
    }
    for (std::size_t n = below(5); n > 0; --n) out += any(pieces);
    return out + "\"";
  }

  std::string name() {
    static const char* const names[] = {"\"a\"", "\"b\"", "\"\"", "\"a\\u0062\"", "\"\\u0061\""};
    return one_in(2) ? any(names) : string_token();
  }

  std::string value(std::size_t depth) {
    // At depth 0 the draw stops at 3, which leaves out objects but still allows an array one time
    // in four. Such an array has 1.5 elements on average, so further arrays become fewer at each
    // step and the recursion dies out. Above 0, arrays and objects take three of the nine kinds
    // each.
    const std::size_t kind = depth == 0 ? below(4) : below(9);
    switch (kind) {
      case 0:
        return number();
      case 1:
        return string_token();
      case 2: {
        static const char* const atoms[] = {"true", "false", "null"};
        return any(atoms);
      }
      case 3:
      case 4:
      case 5:
        // Subtracts 1 only while depth is above 0; a plain depth - 1 would wrap round at 0 and ask
        // for enormous nesting.
        return array(depth - (depth > 0));
      default:
        return object(depth - (depth > 0));
    }
  }

  std::string array(std::size_t depth) {
    std::string out = "[";
    out.append(blank());
    for (std::size_t n = below(4); n > 0; --n) {
      // n counts down to 1, so the comma follows every element but the last: three elements get
      // two commas.
      out.append(value(depth)).append(blank()).append(n > 1 ? "," : "").append(blank());
    }
    return out.append("]");
  }

  std::string object(std::size_t depth) {
    std::string out = "{";
    out.append(blank());
    for (std::size_t n = below(4); n > 0; --n) {
      // Names are drawn independently, so one object may hold the same name twice.
      out.append(name()).append(blank()).append(":").append(blank());
      out.append(value(depth)).append(blank()).append(n > 1 ? "," : "").append(blank());
    }
    return out.append("}");
  }

  // `levels` arrays or objects around `inside`.
  std::string nested(std::size_t levels, const std::string& inside) {
    std::string open, close;
    for (std::size_t i = 0; i < levels; ++i) {
      const bool object = one_in(3);
      open.append(object ? "{\"a\":" : "[");
      close.push_back(object ? '}' : ']');
    }
    // Closers were gathered from the outside in and must be written from the inside out. For an
    // array around an object, close is "]}" and is turned to "}]", which ends [{"a":1}] correctly.
    std::reverse(close.begin(), close.end());
    return open.append(inside).append(close);
  }

  std::string args() {
    if (one_in(8)) {
      static const char* const insides[] = {"", "1", "[]", "{}", "[1]", "{\"a\":1}", "\"x\""};
      // Gives 122 to 130 levels. The message's own object adds one, and an inside such as [1]
      // another, so the depths spread over a narrow band. An empty inside directly within an
      // object leaves {"a":}, which is not JSON.
      return nested(122 + below(9), any(insides));
    }
    return value(below(5));
  }

  // A message, most often a good one; else with members missing, given twice, of other names
  // or kinds, or not an object at all.
  std::string message() {
    // The early returns make texts that are mostly not message objects: a bare value, or 125 to
    // 130 levels with nothing inside.
    if (one_in(20)) return value(below(3));
    if (one_in(100)) return nested(125 + below(6), "");
    std::vector<std::string> members = {
        std::string("\"key\":").append(blank()).append(string_token()),
        std::string("\"cmd\":").append(blank()).append(string_token()),
        std::string("\"args\":").append(blank()).append(args())};
    // At most one member goes, so at least two remain, and the index draws below are never made on
    // an empty list.
    if (one_in(10)) members.erase(members.begin() + static_cast<long>(below(members.size())));
    // The copy may be of any member still there. push_back allows an element of the same vector as
    // its argument, even when it has to grow.
    if (one_in(10)) members.push_back(members[below(members.size())]);
    if (one_in(10)) members.push_back(name().append(":").append(value(1)));
    // The new name need not match the one replaced. If slot 0 held "key" and gets "cmd", the
    // message has `cmd` twice and no `key`; if it gets "key", only the kind of the value may be
    // wrong.
    if (one_in(10))
      members[below(2)] = std::string(one_in(2) ? "\"key\":" : "\"cmd\":").append(value(1));
    // The escaped name decodes to `key`, so it is a repeat if that member is present, though the
    // raw texts differ.
    if (one_in(20)) members.push_back("\"k\\u0065y\":\"x\"");
    // Puts the deep nesting in a member other than `args`, where the depth error competes with
    // those for repeated, unknown or non-string members.
    if (one_in(40)) {
      members.push_back((one_in(2) ? std::string("\"key\"") : name())
                            .append(":")
                            .append(nested(126 + below(4), "1")));
    }
    // Shuffled last, so that faults turn up in any position and a reader which stops at the first
    // one meets them in varying order.
    std::shuffle(members.begin(), members.end(), random_);
    std::string out = blank();
    out.append("{").append(blank());
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out.append(blank()).append(",").append(blank());
      out.append(members[i]);
    }
    return out.append(blank()).append("}").append(blank());
  }

  // The text broken in one of the ways a forged or damaged message may be.
  std::string broken(std::string text) {
    // The first entry gives its length because a view made from the bare literal would end at the
    // NUL and be empty.
    static const std::string_view snippets[] = {std::string_view("\0", 1),
                                                "\x01",
                                                "\x1f",
                                                "\x7f",
                                                "\"",
                                                "\\",
                                                "\\x",
                                                "\\u12",
                                                "\\uZZZZ",
                                                "\\ud800",
                                                "\\U0041",
                                                "[",
                                                "]",
                                                "{",
                                                "}",
                                                ",",
                                                ":",
                                                " ",
                                                "x",
                                                "0",
                                                "-",
                                                ".",
                                                "e",
                                                "tru",
                                                "nul",
                                                "\x80",
                                                "\xff",
                                                "\xc3",
                                                "\xc0\xaf",
                                                "\xe2\x82",
                                                "\xed\xa0\x80",
                                                "\xf4\x90\x80\x80",
                                                "\xef\xbb\xbf",
                                                "1e999",
                                                "18446744073709551616"};
    // An empty text takes position 0, since below(0) is not allowed. Otherwise `at` is the index
    // of an existing byte, and insertions go before it.
    const std::size_t at = text.empty() ? 0 : below(text.size());
    // The result may still be a good message: the random byte can equal the old one, and a
    // trailing "\n" is just white space. That does no harm, because the test compares two answers
    // and does not expect a failure.
    switch (below(7)) {
      case 0:
        return text.substr(0, at);
      case 1:
        // Checked again because an empty text has no byte 0 to overwrite; the erase below has the
        // same guard.
        if (!text.empty()) text[at] = static_cast<char>(below(256));
        return text;
      case 2:
        return text.insert(at, 1, static_cast<char>(below(256)));
      case 3:
        if (!text.empty()) text.erase(at, 1);
        return text;
      case 4:
        return text.insert(at, any(snippets));
      case 5: {
        static const char* const trails[] = {" x", "{}", "]", "}", ",", " 1", "\"\"", "\n"};
        return text + (one_in(4) ? std::string(1, '\0') : std::string(any(trails)));
      }
      default:
        return std::string(any(snippets)) + text;
    }
  }

  char padding_byte() {
    // Bytes that would change the answer if they were read as part of the text, such as a bracket
    // that closes it or a digit that lengthens a number.
    static const char bytes[] = {'\0', '[', ']', '}', '"', ' ', ',', '1'};
    return any(bytes);
  }

 private:
  std::mt19937_64 random_;
};

// The DOM reader's answer is the expected one. The new reader has to match it through the free
// function and through the shared reader, both with padding and without.
TEST(IpcMessageReader, AnswersAsTheDomReaderOnGeneratedTexts) {
  Texts texts(20261231);
  IpcMessageReader reader;  // one for all, as the app has: its buffers go on between messages
  std::size_t failures = 0;
  // Ends early after 20 differing texts, to keep the output of a broken reader short.
  for (std::size_t i = 0; i < 40000 && failures < 20; ++i) {
    std::string text = texts.message();
    // Half the texts are damaged. The others are left as message() made them, which includes its
    // own faulty ones.
    if (texts.one_in(2)) text = texts.broken(std::move(text));
    // About 20 of the 40000 texts are replaced by a message with a string of 2 << 20, or 2097152,
    // bytes. The reader goes on to ordinary messages afterwards, so anything left over from the
    // big one would show.
    if (texts.one_in(2000)) {
      text = "{\"key\":\"k\",\"cmd\":\"c\",\"args\":\"" + std::string(2u << 20, 'B') + "\"}";
    }
    const base::Result<IpcMessage> expected = read_ipc_message_with_dom(text);
    // Has to outlive the reads below, which are given a view into it. That view ends at
    // text.size(), so the padding is in memory but not part of the message.
    const std::string padded = text + std::string(kIpcTextPadding, texts.padding_byte());
    const base::Result<IpcMessage> answers[] = {
        parse_ipc_message(text), reader.read({std::string_view(padded.data(), text.size()), true}),
        reader.read({text})};
    for (const auto& answer : answers) {
      if (!same_answer(answer, expected)) {
        ++failures;
        ADD_FAILURE() << "case " << i << ": " << tamzo_test::printable(text)
                      << "\n  read: " << described(answer)
                      << "\n  DOM reader: " << described(expected);
        // One report for each text is enough, and `failures` then counts texts, not answers.
        break;
      }
    }
  }
}

// Texts the generator meets seldom or never: a lone value at the top (which the parser reads
// differently from one inside an array), NUL after a value, padding that closes the text.
std::string message_with(const std::string& args) {
  return std::string("{\"key\":\"k\",\"cmd\":\"c\",\"args\":").append(args).append("}");
}

TEST(IpcMessageReader, AnswersAsTheDomReaderOnTheEdges) {
  // Built by count and appended, because a NUL written inside a literal would end the string
  // there.
  const std::string nul(1, '\0');
  // A token of 2002 characters whose value is simply 1.0.
  const std::string long_number = "1." + std::string(2000, '0');
  // The long numbers at the end work out as follows: 1 with 330 zeros and e-30 is 1e300, which a
  // double holds; 1 with 25 zeros and e290 is 1e315, too large; 0. with 30 zeros, then 1e-300, is
  // 1e-331, below the smallest double above zero.
  const std::string cases[] = {
      "",
      " ",
      "true",
      "true    ",
      "null",
      "null ",
      "nullx",
      "nul",
      "false\n",
      "1",
      "-",
      " 1 ",
      "1 2",
      "\"a\" \"b\"",
      "\"a\"   ",
      long_number,
      "[" + long_number + "]",
      "18446744073709551616",
      "\"\\ud800\"",
      "[]",
      "[] ",
      "[1,]",
      "[,1]",
      "[1 2]",
      "{}",
      "{} ",
      "{}}",
      "{}]",
      "]",
      "}",
      "[[]",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":[}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":[1" + nul + "]}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":true" + nul + "}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":null" + nul + "}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":\"a\"" + nul + "}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{}}" + nul,
      "{\"key\":\"k\"" + nul + ",\"cmd\":\"c\",\"args\":{}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{\"a\":1,\"a\":[2]}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{\"a\":\"x\\\"\"}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":\"x\"  }",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":\"x\"y}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":1}{}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":1 }  ",
      "{\"key\":\"k\",\"key\":1,\"cmd\":\"c\",\"args\":1}",
      "{\"x\":1,\"key\":\"k\",\"cmd\":\"c\",\"args\":[1}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{\"a\":}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{\"a\" 1}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":{1:1}}",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":01}",
      // Numbers of many digits, which take the parser's slow path: beyond the range of a
      // double, below it, and within it.
      message_with("1" + std::string(400, '0')),
      message_with("-1" + std::string(400, '0') + ".5"),
      message_with("1" + std::string(330, '0') + "e-30"),
      message_with("0." + std::string(400, '0') + "1"),
      message_with("0." + std::string(30, '0') + "1e-300"),
      message_with("1" + std::string(25, '0') + "e290"),
  };
  // Shared by all cases, so state left by a refused text would spoil the answer to the next.
  IpcMessageReader reader;
  for (const std::string& text : cases) {
    const base::Result<IpcMessage> expected = read_ipc_message_with_dom(text);
    // The closing pads are the telling ones. The case that ends in "args":{} lacks its last brace,
    // and a reader that looked past the end would find it in the '}' padding and accept the
    // message.
    for (char pad : {'\0', '}', ']', '['}) {
      const std::string padded = text + std::string(kIpcTextPadding, pad);
      const base::Result<IpcMessage> answer =
          reader.read({std::string_view(padded.data(), text.size()), true});
      // The pad is passed with a length of one, so that '\0' is printed as a byte and not taken
      // for the end of a string.
      EXPECT_TRUE(same_answer(answer, expected))
          << tamzo_test::printable(text) << " padded with " << tamzo_test::printable({&pad, 1})
          << "\n  read: " << described(answer) << "\n  DOM reader: " << described(expected);
    }
  }
}

}  // namespace
}  // namespace fw

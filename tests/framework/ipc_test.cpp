/*
 * Checks the IPC layer piece by piece: a text is parsed into a message with key, command and args,
 * the argument readers pull typed values out of the args by name, and a responder sends back one
 * JSON envelope. The parser tests fix which texts are accepted and how a refusal is worded, and
 * run many texts both through the one-shot function and through a reader that is reused. Listener
 * bookkeeping and event names are tested apart from the parser. Each test builds its own objects,
 * so no order between tests matters.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/ipc/args.h"
#include "framework/ipc/event_listeners.h"
#include "framework/ipc/message.h"
#include "framework/ipc/responder.h"

namespace fw {
namespace {

using nlohmann::json;

TEST(ParseIpcMessage, AcceptsExactlyKeyCommandAndArgs) {
  auto message = parse_ipc_message(R"({"key":"k","cmd":"c","args":{"a":[1,2]}})");
  ASSERT_TRUE(message.ok());
  EXPECT_EQ(message->key, "k");
  EXPECT_EQ(message->command, "c");
  EXPECT_EQ(message->args, json::parse(R"({"a":[1,2]})"));
  // Null is a valid value for `args`, but the member itself has to be there: the table below
  // refuses a message without it.
  EXPECT_TRUE(parse_ipc_message(R"({"key":"k","cmd":"c","args":null})").ok());
}

TEST(ParseIpcMessage, RefusesEverythingElse) {
  // The brackets are balanced, so depth is the only thing wrong with this text.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::string cases[] = {
      "",
      "not json",
      "[]",
      R"("text")",
      R"({"key":"k","cmd":"c"})",
      R"({"key":"k","args":{}})",
      R"({"key":1,"cmd":"c","args":{}})",
      R"({"key":"k","cmd":["c"],"args":{}})",
      R"({"key":"k","cmd":"c","args":{},"extra":0})",
      R"({"key":"k","cmd":"c","args":{}} trailing)",
      "{\"key\":\"k\",\"cmd\":\"c\",\"args\":" + deep + "}",
      "{\"key\":\"\xff\",\"cmd\":\"c\",\"args\":{}}",  // not UTF-8
  };
  for (const std::string& text : cases) {
    auto message = parse_ipc_message(text);
    EXPECT_FALSE(message.ok()) << text.substr(0, 80);
    if (!message.ok()) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(message.error().rfind("malformed IPC message: ", 0), 0u);
    }
  }
}

TEST(ParseIpcMessage, BracketsInsideStringsDoNotCountAsNesting) {
  // A depth scan that ignored quotes would count 1000 open levels here and refuse a flat message.
  std::string brackets(1000, '[');
  EXPECT_TRUE(parse_ipc_message(R"({"key":"k","cmd":"c","args":")" + brackets + R"("})").ok());
}

// The args are pasted in unescaped, so a caller passes JSON text, or text that is broken on
// purpose.
std::string message_with_args(std::string_view args) {
  return R"({"key":"k","cmd":"c","args":)" + std::string(args) + "}";
}

// Valid JSON that a 64-bit integer or a UTF-8 text cannot hold as written is read the way
// JSON.parse reads it.
TEST(ParseIpcMessage, WideNumbersAndLoneSurrogates) {
  struct Case {
    const char* args;
    json expected;
  };
  const Case cases[] = {
      {"18446744073709552000", json(18446744073709552000.0)},
      {"18446744073709551616", json(18446744073709551616.0)},
      {"-9223372036854775809", json(-9223372036854775809.0)},
      {"100000000000000000000", json(1e20)},
      {R"([18446744073709551615,-9223372036854775808,1e3,18446744073709551616])",
       json::parse(R"([18446744073709551615,-9223372036854775808,1e3,1.8446744073709552e19])")},
      {R"("a\ud800")", json("a\xef\xbf\xbd")},
      {R"("\udc00\ud800")", json("\xef\xbf\xbd\xef\xbf\xbd")},
      {R"("\uD800\u0041")", json("\xef\xbf\xbd"
                                 "A")},
      {R"({"\ud800":"\ud83d\ude00"})", json::object({{"\xef\xbf\xbd", "\xf0\x9f\x98\x80"}})},
      {R"(["\\ud800", 12345678901234567890123])", json::array({"\\ud800", 1.2345678901234568e22})},
      {R"(["x", "\ud800", 18446744073709551615])",
       json::array({"x", "\xef\xbf\xbd", 18446744073709551615u})},
  };
  for (const Case& c : cases) {
    auto message = parse_ipc_message(message_with_args(c.args));
    if (!message.ok()) {
      // Records the failure and goes on, so that one refused case does not hide the ones after it.
      ADD_FAILURE() << c.args << ": " << message.error();
      continue;
    }
    EXPECT_EQ(message->args, c.expected) << c.args;
    // Equality in nlohmann::json holds across number kinds (1 equals 1.0), so the type is compared
    // as well.
    EXPECT_EQ(message->args.type(), c.expected.type()) << c.args;
  }
  auto key = parse_ipc_message(R"({"key":"\ud800","cmd":"c","args":{}})");
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(key->key, "\xef\xbf\xbd");
}

TEST(ParseIpcMessage, RefusalTexts) {
  const std::string valid = message_with_args("{}");
  // The message object is a level of its own. So 127 arrays make 128 levels and pass, and 128
  // arrays make 129 and are refused; 126 arrays around {"a":[1]} also reach 129, but around
  // {"a":1} only 128.
  const auto nested = [](std::size_t levels, std::string_view inside = "") {
    return message_with_args(std::string(levels, '[') + std::string(inside) +
                             std::string(levels, ']'));
  };
  struct Case {
    std::string text;
    const char* why;  // empty: accepted
  };
  // NUL bytes are added through std::string(1, '\0') because a string built from a plain literal
  // would stop at them. A 1 with 400 zeros is past the range of a double (about 1.8e308) and is
  // refused, unlike the wide numbers that still fit one.
  const Case cases[] = {
      {valid + std::string(1, '\0'), "not JSON"},
      {valid + std::string(1, '\0') + "junk", "not JSON"},
      {std::string(R"({"key":"k)") + std::string(1, '\0') + R"(","cmd":"c","args":{}})",
       "not JSON"},
      {message_with_args(R"("\x")"), "not JSON"},
      {message_with_args(R"("\ud80")"), "not JSON"},
      {message_with_args("01"), "not JSON"},
      {message_with_args("-"), "not JSON"},
      {message_with_args(std::string("1").append(400, '0')), "not JSON"},
      {nested(127), ""},
      {nested(127, "1"), ""},
      {nested(127, "{}"), "nested too deeply"},
      {nested(126, R"({"a":[1]})"), "nested too deeply"},
      {nested(126, R"({"a":1})"), ""},
      {nested(128), "nested too deeply"},
      {nested(127, "18446744073709551616"), ""},
      {nested(128, "18446744073709551616"), "nested too deeply"},
      {nested(128, R"("\ud800")"), "nested too deeply"},
      // Deep and broken is refused as deep, wherever the break is.
      {"{\"key\":\xff" + nested(200), "nested too deeply"},
      {nested(200) + " junk", "nested too deeply"},
      {R"({"key":"k","cmd":"c","args":{},"args":{}})", "member `args` given twice"},
      {R"({"key":"\ud800","cmd":1,"args":18446744073709551616})", "`cmd` is not a string"},
  };
  // Each text also read in place, padded with bytes that would break it, by one reader
  // that goes on from message to message (and from a big one to small ones).
  IpcMessageReader reader;
  // The view ends at the text's own size, so a reader that takes padding for content meets stray
  // brackets and fails the case. `padded` is gone once this returns, so the result must not point
  // into it.
  const auto read_padded = [&reader](const std::string& text) {
    const std::string padded = text + std::string(kIpcTextPadding, '[');
    return reader.read({std::string_view(padded.data(), text.size()), true});
  };
  // A message of a little over 8 MiB goes first, so the small ones after it run on a reader that
  // has already handled a big one.
  ASSERT_TRUE(read_padded(message_with_args('"' + std::string(8 << 20, 'A') + '"')).ok());
  for (const Case& c : cases) {
    std::string shown = c.text.substr(0, 60);
    for (const auto& message : {parse_ipc_message(c.text), read_padded(c.text)}) {
      if (!*c.why) {
        EXPECT_TRUE(message.ok()) << shown << ": " << message.error();
      } else if (message.ok()) {
        ADD_FAILURE() << shown << ": accepted";
      } else {
        EXPECT_EQ(message.error(), std::string("malformed IPC message: ") + c.why) << shown;
      }
    }
  }
}

// One wrong key differs only in its last character and another is a prefix of the right one, so
// comparing just a part of the key would fail here.
TEST(InvokeKeyMatches, WholeKeyOnly) {
  EXPECT_TRUE(invoke_key_matches("abc123", "abc123"));
  EXPECT_FALSE(invoke_key_matches("abc123", "abc124"));
  EXPECT_FALSE(invoke_key_matches("abc123", "abc12"));
  EXPECT_FALSE(invoke_key_matches("abc123", ""));
  EXPECT_FALSE(invoke_key_matches("", ""));
}

// Results are written as text so that one row can hold the outcome for readers of different types.
struct ReaderCase {
  const char* body;
  // Expected for a read of key "v": the value as JSON text, "absent", or "error".
  const char* string_result;
  const char* optional_string_result;
  const char* double_result;
  const char* u64_result;
  const char* f32_result;  // with the fallback 1.0
};

// Dumping as JSON keeps the quotes, so a string value "error" cannot be mistaken for the bare word
// used for a failure. It also shows the kind of a number: 7.0 for a double, 7 for an integer.
std::string describe(const base::Result<std::string>& r) { return r ? json(*r).dump() : "error"; }
template <class T>
std::string describe(const base::Result<std::optional<T>>& r) {
  if (!r) return "error";
  return r->has_value() ? json(**r).dump() : "absent";
}

TEST(ArgumentReaders, TableOfCases) {
  // A required value that is missing or null is an error, while for the optional readers both mean
  // absent. Numbers convert only if the value fits: 1e3 reads as the integer 1000, but 2.5 and -2
  // are errors for an unsigned read. As a double, 18446744073709551615 rounds to
  // 1.8446744073709552e+19.
  const ReaderCase cases[] = {
      {R"({"v":"x"})", R"("x")", R"("x")", "error", "error", "error"},
      {R"({})", "error", "absent", "absent", "absent", "1.0"},
      {R"({"v":null})", "error", "absent", "absent", "absent", "1.0"},
      {R"([ "v", "x" ])", "error", "absent", "absent", "absent", "1.0"},  // an array has no keys
      {R"("v")", "error", "absent", "absent", "absent", "1.0"},
      {R"({"v":7,"w":"extra"})", "error", "error", "7.0", "7", "7.0"},
      {R"({"v":-2})", "error", "error", "-2.0", "error", "-2.0"},
      {R"({"v":2.5})", "error", "error", "2.5", "error", "2.5"},
      {R"({"v":1e3})", "error", "error", "1000.0", "1000", "1000.0"},
      {R"({"v":18446744073709551615})", "error", "error", "1.8446744073709552e+19",
       "18446744073709551615", "1.8446744073709552e+19"},
      {R"({"v":true})", "error", "error", "error", "error", "error"},
      {R"({"v":[1]})", "error", "error", "error", "error", "error"},
  };
  for (const ReaderCase& c : cases) {
    json body = json::parse(c.body);
    ArgsOf args{"cmd", body};
    SCOPED_TRACE(c.body);
    EXPECT_EQ(describe(required_string(args, "v")), c.string_result);
    EXPECT_EQ(describe(optional_string(args, "v")), c.optional_string_result);
    EXPECT_EQ(describe(optional_double(args, "v")), c.double_result);
    EXPECT_EQ(describe(optional_u64(args, "v")), c.u64_result);
    auto rate = optional_f32_or(args, "v", 1.0f);
    // The word has to be sorted out before std::stod, which throws on text that is not a number.
    if (std::string(c.f32_result) == "error") {
      EXPECT_FALSE(rate.ok());
    } else {
      EXPECT_TRUE(rate.ok());
      if (!rate.ok()) continue;
      EXPECT_FLOAT_EQ(*rate, static_cast<float>(std::stod(c.f32_result)));
    }
  }
}

TEST(ArgumentReaders, RejectionsNameTheKeyAndTheCommand) {
  json body = json::parse(R"({"op":5})");
  auto op = required_string(ArgsOf{"tamzo_window_ctl", body}, "op");
  ASSERT_FALSE(op.ok());
  EXPECT_EQ(op.error(),
            "invalid args `op` for command `tamzo_window_ctl`: invalid type: an unsigned "
            "integer, expected a string");
  auto missing = required_string(ArgsOf{"tts_speak", json::object()}, "text");
  ASSERT_FALSE(missing.ok());
  // For a missing value only the two names are checked, so the rest of that wording may change
  // freely.
  EXPECT_NE(missing.error().find("`text`"), std::string::npos);
  EXPECT_NE(missing.error().find("`tts_speak`"), std::string::npos);
}

TEST(Responder, AnswersExactlyOnceFromAnyThread) {
  std::vector<std::string> answers;
  std::mutex mutex;
  {
    Responder responder([&](std::string envelope) {
      // The sink may be called from any of the threads below, and the vector has no locking of its
      // own.
      std::lock_guard lock(mutex);
      answers.push_back(std::move(envelope));
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
      // Each thread holds its own copy of the responder, and all copies share one answer: the
      // first of the eight calls wins and the other seven send nothing.
      threads.emplace_back([responder, i] {
        if (i % 2) {
          responder.resolve(i);
        } else {
          responder.reject("no");
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(responder.answered());
  }
  // Counted after the block has destroyed the responder, so a second answer sent on destruction
  // would show up too.
  ASSERT_EQ(answers.size(), 1u);
}

TEST(Responder, EnvelopesAndTheAnswerOfADroppedCall) {
  std::vector<std::string> answers;
  auto sink = [&](std::string envelope) { answers.push_back(std::move(envelope)); };
  Responder(sink).resolve(json{{"a", "\xff"}});  // invalid UTF-8 is replaced, not thrown
  Responder(sink).reject("gate: \"no\"");
  { Responder dropped(sink); }
  // The first two temporaries die already answered and add nothing; the one that was neither
  // resolved nor rejected answers as it is destroyed.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_EQ(answers[0], "{\"ok\":true,\"v\":{\"a\":\"\xef\xbf\xbd\"}}");
  EXPECT_EQ(answers[1], R"({"ok":false,"e":"gate: \"no\""})");
  EXPECT_EQ(answers[2], R"({"ok":false,"e":"the command ended without an answer"})");
}

TEST(EventListeners, ByWindowAndEvent) {
  EventListeners listeners;
  EXPECT_TRUE(listeners.add("main", "tamzo://update-progress", 1));
  EXPECT_TRUE(listeners.add("main", "tamzo://update-progress", 2));
  EXPECT_TRUE(listeners.add("private-a", "tamzo://update-progress", 1));
  EXPECT_TRUE(listeners.add("main", "other", 3));
  auto all = listeners.targets("tamzo://update-progress");
  // Targets are grouped by window: three listeners for this event, two of them in `main`, give two
  // entries.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].window, "main");
  EXPECT_EQ(all[0].handlers, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(listeners.targets("tamzo://update-progress", "private-a").size(), 1u);
  listeners.remove("main", "tamzo://update-progress", 1);
  EXPECT_EQ(listeners.targets("tamzo://update-progress", "main")[0].handlers.size(), 1u);
  listeners.forget_window("main");
  // `main` held the only listener for `other`, so forgetting the window has to clear all its
  // events, not just the one used above.
  EXPECT_TRUE(listeners.targets("other").empty());
  // Fills window `w` up to its limit with ids 0 to kMaxPerWindow - 1, so the add after the loop is
  // one too many.
  for (std::uint64_t id = 0; id < EventListeners::kMaxPerWindow; ++id) listeners.add("w", "e", id);
  EXPECT_FALSE(listeners.add("w", "e", 1u << 30));
}

TEST(IsValidEventName, TableOfCases) {
  for (const char* name : {"tamzo://update-progress", "a", "A-b_c:d/e", "e2e-ping"}) {
    EXPECT_TRUE(is_valid_event_name(name)) << name;
  }
  for (const char* name : {"", "a b", "a.b", "x\"y", "</script>", "\xd9\x85"}) {
    EXPECT_FALSE(is_valid_event_name(name)) << name;
  }
  // Every character here is allowed, so the length alone gets it refused.
  EXPECT_FALSE(is_valid_event_name(std::string(257, 'a')));
}

}  // namespace
}  // namespace fw

namespace fw {
namespace {

TEST(ParseIpcMessage, NumbersKeepTheirKinds) {
  auto message = parse_ipc_message(
      R"({"key":"k","cmd":"c","args":{"u":5,"n":-5,"d":2.5,"big":18446744073709551615,"s":"\u00e9"}})");
  ASSERT_TRUE(message.ok());
  EXPECT_TRUE(message->args["u"].is_number_unsigned());
  EXPECT_TRUE(message->args["n"].is_number_integer());
  // is_number_integer() is also true for unsigned values, so -5 needs this second check to show
  // that it is stored as signed.
  EXPECT_FALSE(message->args["n"].is_number_unsigned());
  EXPECT_TRUE(message->args["d"].is_number_float());
  // The largest 64-bit value comes back exact, which it could not do after a detour through a
  // double.
  EXPECT_EQ(message->args["big"].get<std::uint64_t>(), 18446744073709551615u);
  EXPECT_EQ(message->args["s"], "\xc3\xa9");
  // A repeated member is refused even when both values are the same.
  EXPECT_FALSE(parse_ipc_message(R"({"key":"k","key":"k","cmd":"c","args":{}})").ok());
}

}  // namespace
}  // namespace fw

// The shared record: its checks, its written form and the reading rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shared-signin/shared_record.h"
#include "shared-signin/unix_time.h"

namespace tamzo::signin {
namespace {

// At 16 bytes this is the shortest token the checks accept, so dropping one byte gives a refused
// token. Its bytes all belong to the token alphabet, and a case that expects no record therefore
// fails for the one thing it changes.
const std::string kToken = "0123456789abcdef";  // 16 bytes

// An object with v, user id "u" and the 16-digit token, with `more` added before the brace.
std::string object(const std::string& more = "") {
  // The raw string stops right after the quote that opens the token, so the closing quote has to
  // be added by hand. `more` must bring its own leading comma. Because v, user_id and
  // refresh_token are already present, naming one of them in `more` makes a duplicate.
  return R"({"v":1,"user_id":"u","refresh_token":")" + kToken + "\"" + more + "}";
}

// Each text goes through shared_record_from_json. The cases set a strict rule for the four known
// members (once each, right type, in range) against a lenient one for other names, which may
// repeat, nest deeply or hold 1e400. The array form is read by position as v, user id, token and
// an optional updated_at, so three or four elements pass while two or five do not.
TEST(SharedRecord, Reading) {
  // This is 100000 nested arrays in valid JSON. The record must still be read, so skipping an
  // unknown member has to cope with that depth; one stack frame per level could run out of stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    const char* what;
    // A std::string carries its own length, so the cases with a NUL byte reach the reader whole.
    // With a plain C string those texts would end at the NUL and look like valid records.
    std::string text;
    // A 0 here means a record whose updated_at is 0, which is also what a missing member reads as.
    // An empty {} means that the reader must return nothing, so the two must not be mixed up when
    // adding a case.
    std::optional<std::int64_t> updated_at;  // none: no record
  } cases[] = {
      {"no updated_at", object(), 0},
      {"updated_at", object(R"(,"updated_at":1700000000000)"), 1700000000000},
      {"members in any order",
       R"({"updated_at":-5,"refresh_token":")" + kToken + R"(","user_id":"u","v":1})", -5},
      {"a member of another name", object(R"(,"extra":[1,{"v":2}])"), 0},
      {"another name twice", object(R"(,"x":1,"x":2)"), 0},
      {"a deep member of another name", object(R"(,"deep":)" + deep), 0},
      {"another member holding 1e400", object(R"(,"x":1e400)"), 0},
      {"another member holding -1e400", object(R"(,"x":-1e400)"), 0},
      {"another member holding 400 digits", object(",\"x\":" + std::string(400, '9')), 0},
      {"another member holding a lone surrogate", object(R"(,"x":"\ud800")"), 0},
      {"another member holding them deep inside", object(R"(,"x":[{"y":["\udc00",1e400]}])"), 0},
      {"another name with a lone surrogate", object(R"(,"\ud800":1)"), 0},
      {"escapes decoded",
       R"({"\u0076":1,"user_id":"\u0075","refresh_token":"0123456789abcde\u0066"})", 0},
      {"white space around", " \t\r\n" + object() + " \t\r\n", 0},
      {"updated_at largest", object(R"(,"updated_at":9223372036854775807)"), INT64_MAX},
      {"updated_at smallest", object(R"(,"updated_at":-9223372036854775808)"), INT64_MIN},
      {"array of three", R"([1,"u",")" + kToken + "\"]", 0},
      {"array of four", R"([1,"u",")" + kToken + "\",42]", 42},
      {"token alphabet", R"({"v":1,"user_id":"A-z_09","refresh_token":"aZ09+-./=_~aaaaaa"})", 0},
      {"64-byte user id",
       R"({"v":1,"user_id":")" + std::string(64, 'x') + R"(","refresh_token":")" + kToken + "\"}",
       0},
      {"4096-byte token",
       R"({"v":1,"user_id":"u","refresh_token":")" + std::string(4096, 't') + "\"}", 0},

      {"v twice", R"({"v":1,"v":1,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"user_id twice", object(R"(,"user_id":"u")"), {}},
      {"refresh_token twice", object(R"(,"refresh_token":")" + kToken + "\""), {}},
      {"updated_at twice", object(R"(,"updated_at":1,"updated_at":1)"), {}},
      {"v twice, once escaped", object(R"(,"\u0076":1)"), {}},
      {"array of two", R"([1,"u"])", {}},
      {"array of five", R"([1,"u",")" + kToken + "\",42,0]", {}},
      {"empty array", "[]", {}},
      {"array with a container", R"([1,"u",")" + kToken + "\",[42]]", {}},
      {"array with v a text", R"(["1","u",")" + kToken + "\"]", {}},
      {"v 2", R"({"v":2,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v 0", R"({"v":0,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v 1.0", R"({"v":1.0,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v 1e0", R"({"v":1e0,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v 257", R"({"v":257,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v -1", R"({"v":-1,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v a text", R"({"v":"1","user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v true", R"({"v":true,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"v an object", R"({"v":{},"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"no v", R"({"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"no user_id", R"({"v":1,"refresh_token":")" + kToken + "\"}", {}},
      {"no refresh_token", R"({"v":1,"user_id":"u"})", {}},
      {"user_id a number", R"({"v":1,"user_id":7,"refresh_token":")" + kToken + "\"}", {}},
      {"65-byte user id",
       R"({"v":1,"user_id":")" + std::string(65, 'x') + R"(","refresh_token":")" + kToken + "\"}",
       {}},
      {"empty user id", R"({"v":1,"user_id":"","refresh_token":")" + kToken + "\"}", {}},
      {"user id with a dot", R"({"v":1,"user_id":"a.b","refresh_token":")" + kToken + "\"}", {}},
      {"user id with e-acute",
       "{\"v\":1,\"user_id\":\"\xC3\xA9\",\"refresh_token\":\"" + kToken + "\"}",
       {}},
      {"15-byte token", R"({"v":1,"user_id":"u","refresh_token":"0123456789abcde"})", {}},
      {"4097-byte token",
       R"({"v":1,"user_id":"u","refresh_token":")" + std::string(4097, 't') + "\"}",
       {}},
      {"token with a space", R"({"v":1,"user_id":"u","refresh_token":"0123456789 abcdef"})", {}},
      {"token with %", R"({"v":1,"user_id":"u","refresh_token":"0123456789%abcdef"})", {}},
      {"updated_at beyond 64 bits", object(R"(,"updated_at":9223372036854775808)"), {}},
      {"updated_at a fraction", object(R"(,"updated_at":1.5)"), {}},
      {"updated_at a text", object(R"(,"updated_at":"5")"), {}},
      {"updated_at null", object(R"(,"updated_at":null)"), {}},
      {"text after the brace", object() + "x", {}},
      {"NUL after the brace", object() + std::string(1, '\0'), {}},
      {"NUL and junk after the brace", object() + std::string(1, '\0') + "junk", {}},
      {"NUL before the brace", std::string(1, '\0') + object(), {}},
      {"NUL inside a text", object(std::string(R"(,"x":"a)") + '\0' + "b\""), {}},
      {"v 1e400", R"({"v":1e400,"user_id":"u","refresh_token":")" + kToken + "\"}", {}},
      {"updated_at 1e400", object(R"(,"updated_at":1e400)"), {}},
      {"user id a lone surrogate",
       R"({"v":1,"user_id":"\ud800","refresh_token":")" + kToken + "\"}",
       {}},
      {"a second value", object() + object(), {}},
      {"no-break space after", object() + "\xC2\xA0", {}},
      {"byte-order mark", "\xEF\xBB\xBF" + object(), {}},
      {"a comment", object() + "//", {}},
      {"not UTF-8", "{\"v\":1,\"user_id\":\"u\xFF\",\"refresh_token\":\"" + kToken + "\"}", {}},
      {"cut short", object().substr(0, 20), {}},
      {"a text", "\"u\"", {}},
      {"a number", "1", {}},
      {"null", "null", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    // The text is passed exactly as it stands, with no trimming. Space, tab, CR and LF around the
    // value are accepted, but a byte-order mark, a no-break space or a second value is not.
    const std::optional<SharedRecord> record = shared_record_from_json(c.text);
    EXPECT_EQ(record.has_value(), c.updated_at.has_value()) << c.what;
    // EXPECT_EQ does not stop the test, so a mismatch has to be skipped here. Otherwise
    // *c.updated_at below could be read from an empty optional.
    if (record.has_value() != c.updated_at.has_value()) continue;
    if (record) {
      // Only the integer 1 gets this far. The 257 case guards against narrowing before the
      // comparison: cut to one byte, 257 becomes 1 and would pass as a valid version.
      EXPECT_EQ(record->v, 1) << c.what;
      // The two extremes show that the full signed 64-bit range survives without a detour through
      // a double. 9223372036854775807 is kept exactly, while 9223372036854775808, one more, yields
      // no record instead of wrapping.
      EXPECT_EQ(record->updated_at, *c.updated_at) << c.what;
    }
  }
  // The fields themselves.
  const std::optional<SharedRecord> read =
      shared_record_from_json(R"([1,"u-1",")" + kToken + "\",7]");
  // The loop above looks only at v and updated_at, so the two text fields are compared here. The
  // assertion must stop the test on failure because the next lines dereference `read`.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->user_id, "u-1");
  EXPECT_EQ(read->refresh_token.view(), kToken);
}

// Each record is written, compared byte for byte with the expected JSON, and read back. Member
// order, the absence of white space and the presence of updated_at even when it is 0 are all part
// of the written form.
TEST(SharedRecord, WrittenForm) {
  const struct {
    std::string user_id;
    std::string token;
    std::int64_t updated_at;
    std::string json;
  } cases[] = {
      {"u", kToken, 1700000000000,
       R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef","updated_at":1700000000000})"},
      {"user_1-x", "aZ09+-./=_~aaaaaa", 0,
       R"({"v":1,"user_id":"user_1-x","refresh_token":"aZ09+-./=_~aaaaaa","updated_at":0})"},
      {"u", kToken, -12,
       R"({"v":1,"user_id":"u","refresh_token":"0123456789abcdef","updated_at":-12})"},
  };
  for (const auto& c : cases) {
    // v is never assigned in this test, yet the JSON must say "v":1, so a default-constructed
    // record has to carry version 1 already.
    SharedRecord record;
    record.user_id = c.user_id;
    record.refresh_token.assign(c.token);
    record.updated_at = c.updated_at;
    const base::SecretString json = shared_record_to_json(record);
    // For the first case the size checked next is 53 + 13 + 1 + 16 = 83 bytes. For -12 the minus
    // sign counts as a digit character, giving 53 + 3 + 1 + 16 = 73. A new member or a changed
    // name alters the 53.
    EXPECT_EQ(json.view(), c.json);
    // 53 fixed characters, the digits of updated_at and the two texts.
    EXPECT_EQ(json.size(),
              53 + std::to_string(c.updated_at).size() + c.user_id.size() + c.token.size());
    // Reading back ties the writer to the reader: whatever is written for a valid record must pass
    // the reader's own checks and give the same three values.
    const std::optional<SharedRecord> back = shared_record_from_json(json.view());
    EXPECT_TRUE(back) << c.json;
    // The failed expectation above lets the loop run on, so an empty result must not be
    // dereferenced.
    if (!back) continue;
    EXPECT_EQ(back->user_id, c.user_id);
    EXPECT_EQ(back->refresh_token.view(), c.token);
    EXPECT_EQ(back->updated_at, c.updated_at);
  }
  // A record that breaks the checks is still written as valid JSON.
  SharedRecord odd;
  // The writer does not check the user id or token; it only escapes. The quote becomes a backslash
  // and a quote, and the line feed below becomes a backslash and the letter n. Validation belongs
  // to shared_record_new and the reader.
  odd.user_id = "a\"b";
  odd.refresh_token.assign("\n");
  EXPECT_EQ(shared_record_to_json(odd).view(),
            R"({"v":1,"user_id":"a\"b","refresh_token":"\n","updated_at":0})");
}

// shared_record_new applies the limits on both texts and stamps the record with the current time.
// The lengths are tried on each side of their bounds: 64 and 65 bytes for the user id, 4096 and
// 4097 for the token, and 15 as one too few.
TEST(SharedRecord, New) {
  const struct {
    const char* what;
    std::string user_id;
    std::string token;
    // The tokens ending in a space or a line feed are 17 bytes long, well inside the length
    // limits, so only the alphabet check can refuse them.
    bool made;
  } cases[] = {
      {"valid", "u", kToken, true},
      {"4096-byte token", "u", std::string(4096, 'a'), true},
      {"64-byte user id", std::string(64, 'u'), kToken, true},
      {"empty user id", "", kToken, false},
      {"65-byte user id", std::string(65, 'u'), kToken, false},
      {"user id with a dot", "a.b", kToken, false},
      {"user id with a slash", "a/b", kToken, false},
      {"15-byte token", "u", kToken.substr(1), false},
      {"4097-byte token", "u", std::string(4097, 'a'), false},
      {"token with a space", "u", kToken + " ", false},
      {"token with a line feed", "u", kToken + "\n", false},
  };
  for (const auto& c : cases) {
    // The clock is read before the call and again in the last check, so updated_at is held between
    // two readings and no fixed time is needed.
    const std::int64_t before = now_unix_ms();
    const std::optional<SharedRecord> record = shared_record_new(c.user_id, c.token);
    EXPECT_EQ(record.has_value(), c.made) << c.what;
    if (record.has_value() != c.made) continue;
    if (record) {
      EXPECT_EQ(record->v, 1);
      EXPECT_EQ(record->user_id, c.user_id);
      EXPECT_EQ(record->refresh_token.view(), c.token);
      EXPECT_GE(record->updated_at, before);
      EXPECT_LE(record->updated_at, now_unix_ms());
    }
  }
}

// All 256 byte values are tried against a list built here by hand. It has 7 signs, 52 letters and
// 10 digits, so 69 bytes must be accepted and the other 187 reported.
TEST(SharedRecord, TokenAlphabet) {
  std::string alphabet = "+-./=_~";
  for (char c = 'a'; c <= 'z'; ++c) alphabet += c;
  for (char c = 'A'; c <= 'Z'; ++c) alphabet += c;
  for (char c = '0'; c <= '9'; ++c) alphabet += c;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    // The count constructor makes a string of exactly one byte even for 0. Built from a C string,
    // the NUL case would be empty, and find would report an empty string as present.
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(contains_non_token_byte(one), alphabet.find(one) == std::string::npos) << byte;
  }
  // An empty text holds no forbidden byte, so this function says nothing about length. Callers
  // have to check the minimum separately.
  EXPECT_FALSE(contains_non_token_byte(""));
}

}  // namespace
}  // namespace tamzo::signin

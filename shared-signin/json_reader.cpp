#include "shared-signin/json_reader.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <vector>

namespace tamzo::signin {
namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0.
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned lead = byte(0);
  const auto continues = [&](std::size_t i, unsigned low, unsigned high) {
    return byte(i) >= low && byte(i) <= high;
  };
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return continues(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;  // no encoded surrogates
    return continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

void append_utf8(base::WipedString& out, char32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

// A number whose value lies beyond the double's range: an infinity when its magnitude is at
// least 1, otherwise zero (with its sign). `text` follows the JSON number grammar.
double out_of_range_value(std::string_view text) {
  const bool negative = text.front() == '-';
  std::size_t at = negative ? 1 : 0;
  // The power of ten of the first significant digit, before the exponent.
  long long power = 0;
  bool significant = false;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    if (text[at] != '0') significant = true;
    if (significant) ++power;
  }
  if (significant) --power;
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && is_digit(text[at]); ++at) {
      if (!significant) {
        --power;
        significant = text[at] != '0';
      }
    }
  }
  long long exponent = 0;
  if (at < text.size()) {  // 'e' or 'E'
    ++at;
    const bool negative_exponent = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') ++at;
    for (; at < text.size(); ++at) {
      exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000'000LL);
    }
    if (negative_exponent) exponent = -exponent;
  }
  const double magnitude = power + exponent >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

class Reader {
 public:
  Reader(std::string_view text, JsonEvents& events) : text_(text), events_(events) {}

  bool read_text() {
    skip_white_space();
    if (!read_value()) return false;
    skip_white_space();
    return at_ == text_.size();
  }

 private:
  // One value with everything inside it. Containers are kept on `open` rather than by
  // recursion, so that no depth of nesting can exhaust the stack.
  bool read_value() {
    std::vector<char> open;  // '}' or ']' for each container being read
    while (true) {
      skip_white_space();
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      bool complete = true;  // false: a container was opened and its first item comes next
      if (c == '{' || c == '[') {
        ++at_;
        const bool object = c == '{';
        if (!(object ? events_.start_object() : events_.start_array())) return false;
        skip_white_space();
        const char close = object ? '}' : ']';
        if (at_ < text_.size() && text_[at_] == close) {
          ++at_;
          if (!(object ? events_.end_object() : events_.end_array())) return false;
        } else {
          open.push_back(close);
          if (object && !read_member_name()) return false;
          complete = false;
        }
      } else if (!read_scalar()) {
        return false;
      }
      if (!complete) continue;
      // After a value: the next item of its container, or the container's end.
      while (true) {
        if (open.empty()) return true;
        skip_white_space();
        if (at_ >= text_.size()) return false;
        const char next = text_[at_++];
        if (next == ',') {
          if (open.back() == '}' && !read_member_name()) return false;
          break;
        }
        if (next != open.back()) return false;
        open.pop_back();
        if (!(next == '}' ? events_.end_object() : events_.end_array())) return false;
      }
    }
  }

  // A member's name and the colon after it.
  bool read_member_name() {
    skip_white_space();
    if (at_ >= text_.size() || text_[at_] != '"' || !read_string()) return false;
    if (!events_.key(scratch_)) return false;
    skip_white_space();
    if (at_ >= text_.size() || text_[at_] != ':') return false;
    ++at_;
    return true;
  }

  bool read_scalar() {
    const char c = text_[at_];
    if (c == '"') return read_string() && events_.string(scratch_);
    if (c == '-' || is_digit(c)) return read_number();
    if (read_word("true")) return events_.boolean(true);
    if (read_word("false")) return events_.boolean(false);
    if (read_word("null")) return events_.null();
    return false;
  }

  bool read_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  std::size_t digits_from(std::size_t at) const {
    std::size_t end = at;
    while (end < text_.size() && is_digit(text_[end])) ++end;
    return end - at;
  }

  bool read_number() {
    const std::size_t start = at_;
    if (text_[at_] == '-') ++at_;
    const std::size_t integer_digits = digits_from(at_);
    if (integer_digits == 0 || (integer_digits > 1 && text_[at_] == '0')) return false;
    at_ += integer_digits;
    bool integer = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      const std::size_t fraction_digits = digits_from(at_ + 1);
      if (fraction_digits == 0) return false;
      at_ += 1 + fraction_digits;
      integer = false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      std::size_t digits_at = at_ + 1;
      if (digits_at < text_.size() && (text_[digits_at] == '+' || text_[digits_at] == '-')) {
        ++digits_at;
      }
      const std::size_t exponent_digits = digits_from(digits_at);
      if (exponent_digits == 0) return false;
      at_ = digits_at + exponent_digits;
      integer = false;
    }
    const char* first = text_.data() + start;
    const char* last = text_.data() + at_;
    if (integer) {
      if (*first == '-') {
        std::int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) {
          return events_.number_integer(value);
        }
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc()) {
          return events_.number_unsigned(value);
        }
      }
    }
    double value = 0;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ec == std::errc::result_out_of_range) {
      value = out_of_range_value(std::string_view(first, static_cast<std::size_t>(last - first)));
    } else if (result.ec != std::errc() || result.ptr != last) {
      return false;
    }
    return events_.number_float(value);
  }

  // The four hexadecimal digits of a \u escape at `at`; none when they are not.
  std::optional<char32_t> hex_unit(std::size_t at) const {
    if (at + 4 > text_.size()) return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at, text_.data() + at + 4, value, 16);
    if (error != std::errc() || end != text_.data() + at + 4) return std::nullopt;
    return static_cast<char32_t>(value);
  }

  // The string at `at_` (its opening quote), decoded into `scratch_`.
  bool read_string() {
    scratch_.clear();
    ++at_;
    while (true) {
      if (at_ >= text_.size()) return false;
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return false;  // control characters, NUL among them, are escaped in JSON
      if (c == '\\') {
        if (!read_escape()) return false;
        continue;
      }
      const std::size_t length = utf8_sequence_length(text_, at_);
      if (length == 0) return false;
      scratch_.append(text_.data() + at_, length);
      at_ += length;
    }
  }

  bool read_escape() {
    if (at_ + 1 >= text_.size()) return false;
    const char kind = text_[at_ + 1];
    at_ += 2;
    switch (kind) {
      case '"':
      case '\\':
      case '/':
        scratch_.push_back(kind);
        return true;
      case 'b':
        scratch_.push_back('\b');
        return true;
      case 'f':
        scratch_.push_back('\f');
        return true;
      case 'n':
        scratch_.push_back('\n');
        return true;
      case 'r':
        scratch_.push_back('\r');
        return true;
      case 't':
        scratch_.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    const std::optional<char32_t> unit = hex_unit(at_);
    if (!unit) return false;
    at_ += 4;
    char32_t code_point = *unit;
    if (*unit >= 0xD800 && *unit <= 0xDFFF) {
      code_point = U'\uFFFD';  // a lone surrogate, unless a low one follows a high one
      if (*unit <= 0xDBFF && text_.substr(at_, 2) == "\\u") {
        const std::optional<char32_t> low = hex_unit(at_ + 2);
        if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
          code_point = 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
          at_ += 6;
        }
      }
    }
    append_utf8(scratch_, code_point);
    return true;
  }

  void skip_white_space() {
    while (at_ < text_.size() && is_white_space(text_[at_])) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  JsonEvents& events_;
  base::WipedString scratch_;  // the string or name being read
};

// Builds the value with the library's own builder.
class ValueBuilder final : public JsonEvents {
 public:
  explicit ValueBuilder(SecretJson& root) : builder_(root, /*allow_exceptions_=*/false) {}
  bool null() override { return builder_.null(); }
  bool boolean(bool value) override { return builder_.boolean(value); }
  bool number_integer(std::int64_t value) override { return builder_.number_integer(value); }
  bool number_unsigned(std::uint64_t value) override { return builder_.number_unsigned(value); }
  bool number_float(double value) override { return builder_.number_float(value, no_text_); }
  bool string(base::WipedString& value) override { return builder_.string(value); }
  bool start_object() override { return builder_.start_object(kUnknownSize); }
  bool key(base::WipedString& name) override { return builder_.key(name); }
  bool end_object() override { return builder_.end_object(); }
  bool start_array() override { return builder_.start_array(kUnknownSize); }
  bool end_array() override { return builder_.end_array(); }

 private:
  static constexpr std::size_t kUnknownSize = static_cast<std::size_t>(-1);
  nlohmann::detail::json_sax_dom_parser<SecretJson> builder_;
  const base::WipedString no_text_;
};

}  // namespace

bool read_json(std::string_view text, JsonEvents& events) {
  return Reader(text, events).read_text();
}

std::optional<SecretJson> parse_json(std::string_view text) {
  SecretJson value;
  ValueBuilder builder(value);
  if (!read_json(text, builder)) return std::nullopt;
  return value;
}

}  // namespace tamzo::signin

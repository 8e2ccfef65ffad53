#include "url/idna.h"

#include <unicode/uchar.h>
#include <unicode/uidna.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/utf8.h"
#include "url/punycode.h"

namespace url::detail {
namespace {

// UIDNA objects are immutable once opened and safe to share between threads.
const UIDNA* uts46() {
  static const UIDNA* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna =
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                            UIDNA_NONTRANSITIONAL_TO_UNICODE,
                        &status);
    return U_SUCCESS(status) ? idna : nullptr;
  }();
  return instance;
}

// Errors that only CheckHyphens or VerifyDnsLength would report; beStrict = false
// turns both off.
constexpr std::uint32_t kIgnoredErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool is_ascii_alpha(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool starts_with_ace_prefix(std::string_view text) {
  return text.size() >= 4 && (text[0] | 0x20) == 'x' && (text[1] | 0x20) == 'n' && text[2] == '-' &&
         text[3] == '-';
}

// An ASCII domain without any "xn--" label maps to its lower-case form; ICU is
// only needed for the rest.
bool needs_uts46(std::string_view domain) {
  bool label_start = true;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    const char c = domain[i];
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    if (label_start && starts_with_ace_prefix(domain.substr(i))) return true;
    label_start = c == '.';
  }
  return false;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (is_ascii_alpha(c)) c = static_cast<char>(c | 0x20);
  }
  return out;
}

// The length of the label separator at `at`: U+002E, or one of U+3002, U+FF0E and U+FF61,
// which UTS #46 maps to it; 0 elsewhere. None of them combines with a neighbour under NFC,
// so each piece between them maps on its own as it would inside the whole domain.
std::size_t separator_length(std::string_view domain, std::size_t at) {
  if (domain[at] == '.') return 1;
  const std::string_view rest = domain.substr(at);
  for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
    if (rest.starts_with(dot)) return dot.size();
  }
  return 0;
}

std::u32string code_points(std::string_view text) {
  std::u32string points;
  for (std::size_t position = 0; position < text.size();) {
    const base::Utf8Char next = base::utf8_char_at(text, position);
    points.push_back(next.code_point < 0 ? U'\uFFFD' : static_cast<char32_t>(next.code_point));
    position += next.length;
  }
  return points;
}

bool is_right_to_left(char32_t c) {
  const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
  return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC ||
         direction == U_ARABIC_NUMBER;
}

// The rules of RFC 5893 for a label without right-to-left characters inside a domain that
// has some: it starts with an L character, holds only L, EN, ES, CS, ET, ON, BN and NSM, and
// ends with L or EN, not counting trailing NSM.
bool left_to_right_label_ok(std::u32string_view label) {
  if (label.empty()) return true;
  if (u_charDirection(static_cast<UChar32>(label.front())) != U_LEFT_TO_RIGHT) return false;
  UCharDirection last = U_LEFT_TO_RIGHT;
  for (char32_t c : label) {
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(c));
    switch (direction) {
      case U_LEFT_TO_RIGHT:
      case U_EUROPEAN_NUMBER:
      case U_EUROPEAN_NUMBER_SEPARATOR:
      case U_COMMON_NUMBER_SEPARATOR:
      case U_EUROPEAN_NUMBER_TERMINATOR:
      case U_OTHER_NEUTRAL:
      case U_BOUNDARY_NEUTRAL:
        last = direction;
        break;
      case U_DIR_NON_SPACING_MARK:
        break;
      default:
        return false;
    }
  }
  return last == U_LEFT_TO_RIGHT || last == U_EUROPEAN_NUMBER;
}

// UTS #46 processing of one piece: mapped, normalised, its "xn--" labels decoded and every
// label validated (CheckBidi within the piece). nullopt on an error that counts.
std::optional<std::string> to_unicode(const UIDNA* idna, std::string_view piece) {
  if (piece.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 8)) {
    return std::nullopt;
  }
  std::string out(piece.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const std::int32_t length =
        uidna_nameToUnicodeUTF8(idna, piece.data(), static_cast<std::int32_t>(piece.size()),
                                out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status) || (info.errors & ~kIgnoredErrors) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// What domain_to_ascii builds, piece by piece.
struct AsciiDomain {
  std::string ascii;
  bool has_right_to_left = false;
  // The labels of pieces without right-to-left characters: checked once the whole domain
  // is known to have some.
  std::vector<std::u32string> left_to_right_labels;
};

// Appends the ASCII form of a processed piece, label by label. False when a label is
// refused: one that still begins with "xn--" came from decoding, which UTS #46 forbids.
bool append_labels(AsciiDomain& domain, std::string_view unicode) {
  std::vector<std::u32string> labels;
  bool right_to_left = false;
  while (true) {
    const std::size_t dot = unicode.find('.');
    const std::string_view label = unicode.substr(0, dot);
    if (starts_with_ace_prefix(label)) return false;
    std::u32string points = code_points(label);
    bool ascii = true;
    for (char32_t c : points) {
      ascii = ascii && c < 0x80;
      right_to_left = right_to_left || is_right_to_left(c);
    }
    domain.ascii += ascii ? std::string(label) : "xn--" + punycode_encode(points);
    labels.push_back(std::move(points));
    if (dot == std::string_view::npos) break;
    domain.ascii += '.';
    unicode.remove_prefix(dot + 1);
  }
  if (right_to_left) {
    domain.has_right_to_left = true;
  } else {
    for (auto& label : labels) domain.left_to_right_labels.push_back(std::move(label));
  }
  return true;
}

}  // namespace

// ICU maps a whole domain in one call, but splices each encoded label back into the whole
// string, which is quadratic in the number of labels, and refuses labels longer than 1,000
// code points. So the domain is processed piece by piece between label separators, each
// label is encoded here, and the one rule that spans labels (a domain with right-to-left
// labels holds its other labels to the bidi rule too) is checked at the end.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  if (!needs_uts46(domain)) {
    if (domain.empty()) return std::nullopt;
    return ascii_lower(domain);
  }
  const UIDNA* idna = uts46();
  if (idna == nullptr) return std::nullopt;

  AsciiDomain result;
  result.ascii.reserve(domain.size() + 16);
  std::size_t start = 0;
  for (std::size_t at = 0; at <= domain.size();) {
    const std::size_t separator = at < domain.size() ? separator_length(domain, at) : 1;
    if (separator == 0) {
      ++at;
      continue;
    }
    const std::string_view piece = domain.substr(start, at - start);
    if (!needs_uts46(piece)) {
      std::string label = ascii_lower(piece);
      result.left_to_right_labels.push_back(code_points(label));
      result.ascii += label;
    } else {
      const std::optional<std::string> unicode = to_unicode(idna, piece);
      if (!unicode || !append_labels(result, *unicode)) return std::nullopt;
    }
    if (at < domain.size()) result.ascii += '.';
    at += separator;
    start = at;
  }
  if (result.has_right_to_left) {
    for (const std::u32string& label : result.left_to_right_labels) {
      if (!left_to_right_label_ok(label)) return std::nullopt;
    }
  }
  if (result.ascii.empty()) return std::nullopt;
  return std::move(result.ascii);
}

}  // namespace url::detail

// The basic URL parser of the WHATWG URL Standard, without state override.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/scheme.h"
#include "url/url.h"
#include "url/url_record.h"

namespace url {
namespace {

using detail::EncodeSet;
using detail::UrlRecord;

// at() returns bytes as 0 to 255, so -1 can't clash with input, not even with byte 0xFF.
constexpr int kEof = -1;

// Where Parser::run() stands in the input. A change of state doesn't hold back the current byte: a
// case that wants the next state to see it must also step p back.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// A set of bytes at which a state stops taking a run of input at once.
struct Stops {
  std::array<bool, 256> has{};
  constexpr explicit Stops(std::string_view bytes) {
    for (char b : bytes) has[static_cast<unsigned char>(b)] = true;
  }
};

// Each list has to hold the delimiters its state handles in branches of its own. A run passes over
// all other bytes, so a delimiter left out would be swallowed as text. The special variants add
// '\\', which acts as '/' in special URLs.
constexpr Stops kAuthorityStops("@/?#");
constexpr Stops kSpecialAuthorityStops("@/?#\\");
constexpr Stops kHostStops(":/?#[]");
constexpr Stops kSpecialHostStops(":/?#[]\\");
constexpr Stops kPathStops("/?#");
constexpr Stops kSpecialPathStops("/?#\\");
constexpr Stops kOpaquePathStops("?#");
constexpr Stops kQueryStops("#");

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char to_lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// Tests the start of longer text, where the drive must be followed by the end or a delimiter:
// "C|/x" matches, "C:x" doesn't.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_alpha(s[0]) || (s[1] != ':' && s[1] != '|')) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool equals_ignore_case(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// Gets segments that are already encoded. No encode set contains '%', so a "%2E" in the input
// arrives here unchanged.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
         equals_ignore_case(s, "%2e%2e");
}

// The first segment of a list path, without its '/'.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  path.remove_prefix(1);
  return path.substr(0, path.find('/'));
}

// Drops the last segment with its slash: "/a/b" becomes "/a", and "/a" becomes empty. A file path
// that is just a drive, such as "/C:", stays whole, so ".." can't climb above the drive.
void shorten_path(UrlRecord& r) {
  const std::string_view p = r.path;
  if (r.scheme == "file" && p.size() == 3 && p[0] == '/' && is_alpha(p[1]) && p[2] == ':') return;
  const std::size_t slash = p.rfind('/');
  if (slash != std::string_view::npos) r.path.resize(slash);
}

std::optional<std::string> optional_copy(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  return std::string(*v);
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go anywhere.
std::string_view clean_input(std::string_view input, std::string& storage) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20)
    input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline |= c == '\t' || c == '\n' || c == '\r';
  if (!has_tab_or_newline) return input;
  storage.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') storage += c;
  }
  // The result views storage here and the caller's input above, so both must stay alive and
  // unchanged while the view is in use.
  return storage;
}

// A state machine that walks the cleaned input once and fills r_ as it goes. Each state reads the
// byte at p, then consumes it, takes a whole run, or steps back so that another state sees it.
// Text whose meaning isn't settled yet waits in a local buffer, which a state normally empties
// before it hands over. Parts missing from a relative input are copied from the base. A nullopt
// from run() means the input is no valid URL, and what r_ holds by then is dropped.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::optional<UrlRecord> run();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && i < size() ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])
                                : kEof;
  }
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(in_.size()); }
  // The input from `i` on (empty at the end).
  std::string_view from(std::ptrdiff_t i) const {
    return i >= size() ? std::string_view{} : in_.substr(static_cast<std::size_t>(i));
  }
  // The index of the first byte at or after `i` that is one of `stops`, or the
  // input size.
  std::ptrdiff_t run_end(std::ptrdiff_t i, const Stops& stops) const {
    const std::ptrdiff_t n = size();
    while (i < n && !stops.has[static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])]) ++i;
    return i;
  }
  std::string_view slice(std::ptrdiff_t begin, std::ptrdiff_t end) const {
    return in_.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  void copy_authority_from_base() {
    r_.username = base_->username();
    r_.password = base_->password();
    r_.host = optional_copy(base_->host());
    r_.port = base_->port();
  }
  void set_scheme_from_base() {
    r_.scheme = base_->scheme();
    special_ = base_->is_special();
  }
  void start_query(State& state) {
    // Makes the query present but empty, so "/a?" differs from "/a", and discards a query copied
    // from the base.
    r_.query.emplace();
    state = State::kQuery;
  }
  void start_fragment(State& state) {
    r_.fragment.emplace();
    state = State::kFragment;
  }

  std::string_view in_;
  // Not owned, and may be null. The relative states read it without a test because they are
  // entered only when a base exists.
  const Url* base_;
  UrlRecord r_;
  // Has to change together with r_.scheme. It decides whether '\\' acts as '/', whether an empty
  // host fails and which set encodes the query.
  bool special_ = false;
};

std::optional<UrlRecord> Parser::run() {
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const std::ptrdiff_t n = size();

  // The end of input also goes through the switch, as kEof, so that the last state can store what
  // it has buffered. A case that steps p back from n to n - 1 keeps the loop alive, and the next
  // state then sees kEof too.
  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (is_alpha(c)) {
          buffer += to_lower(c);
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(c);
        } else if (c == ':') {
          r_.scheme = std::move(buffer);
          // A moved-from string has unspecified content, and later states append to this buffer.
          buffer.clear();
          special_ = detail::is_special_scheme(r_.scheme);
          if (r_.scheme == "file") {
            state = State::kFile;
          } else if (special_ && base_ != nullptr && base_->scheme() == r_.scheme) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special_) {
            state = State::kSpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            r_.opaque_path = true;
            state = State::kOpaquePath;
          }
        } else {
          buffer.clear();
          state = State::kNoScheme;
          // The loop's ++p makes this 0. In "a/b" the 'a' looked like a scheme until the '/', so
          // the input is read again from its first byte as a relative reference.
          p = -1;  // start over
        }
        break;

      case State::kNoScheme:
        // An opaque path has no segments to resolve against, so with such a base the input may
        // only replace the fragment.
        if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) return std::nullopt;
        if (base_->has_opaque_path()) {
          set_scheme_from_base();
          r_.path = base_->path();
          r_.opaque_path = true;
          r_.query = optional_copy(base_->query());
          start_fragment(state);
        } else {
          state = base_->scheme() != "file" ? State::kRelative : State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        set_scheme_from_base();
        if (c == '/' || (special_ && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_authority_from_base();
          r_.path = base_->path();
          r_.query = optional_copy(base_->query());
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            // For "c" against "/a/b?q", the query goes, shorten_path leaves "/a" and kPath adds
            // "/c". Empty input skips this branch and keeps the base's path and query; the base's
            // fragment isn't copied in either case.
            r_.query.reset();
            shorten_path(r_);
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special_ && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          // Only the authority comes from the base. r_.path is still empty here, so the input's
          // path replaces the base's path entirely.
          copy_authority_from_base();
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          // Missing slashes are tolerated: "http:h" without a base still gets the host "h". The
          // next state skips extra ones.
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // An earlier '@' turns out to be part of the userinfo, so it is put back in encoded
          // form. In "a@b@h" the first '@' stores "a" as the username; at the second, the buffer
          // "b" becomes "%40b" and the username "a%40b".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          for (char b : buffer) {
            // Only the first ':' splits username from password. Later ones belong to the password
            // and are encoded.
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            detail::append_encoded(password_token_seen ? r_.password : r_.username, b,
                                   EncodeSet::kUserinfo);
          }
          buffer.clear();
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          if (at_sign_seen && buffer.empty()) return std::nullopt;
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          // Take the run up to the next byte this state acts on at once.
          const std::ptrdiff_t end =
              run_end(p, special_ ? kSpecialAuthorityStops : kAuthorityStops);
          buffer.append(slice(p, end));
          p = end - 1;
        }
        break;

      case State::kHost:
        // Inside brackets a ':' belongs to an IPv6 address and doesn't start a port.
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return std::nullopt;
          r_.host = detail::parse_host(buffer, !special_);
          if (!r_.host) return std::nullopt;
          buffer.clear();
          state = State::kPort;
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          --p;
          if (special_ && buffer.empty()) return std::nullopt;
          r_.host = detail::parse_host(buffer, !special_);
          if (!r_.host) return std::nullopt;
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          // The search starts after c because c may itself be a stop byte, such as '[' or a ':'
          // inside brackets. Starting at p would give an empty run and the loop would never
          // advance.
          const std::ptrdiff_t end = run_end(p + 1, special_ ? kSpecialHostStops : kHostStops);
          buffer.append(slice(p, end));
          p = end - 1;
        }
        break;

      case State::kPort:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char d : buffer) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              // Testing after each digit keeps port small enough for the next multiplication, so a
              // long run of digits can't wrap around to a valid port.
              if (port > 65535) return std::nullopt;
            }
            const auto value = static_cast<std::uint16_t>(port);
            r_.port = detail::special_default_port(r_.scheme) == value
                          ? std::nullopt
                          : std::optional<std::uint16_t>(value);
            buffer.clear();
          }
          state = State::kPathStart;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::kFile:
        r_.scheme = "file";
        special_ = true;
        r_.host.emplace();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_ != nullptr && base_->scheme() == "file") {
          r_.host = optional_copy(base_->host());
          r_.path = base_->path();
          r_.query = optional_copy(base_->query());
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            r_.query.reset();
            if (!starts_with_windows_drive_letter(from(p))) {
              shorten_path(r_);
            } else {
              // Input that begins with a drive letter names a full path, so nothing of the base's
              // path is kept.
              r_.path.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base_ != nullptr && base_->scheme() == "file") {
            r_.host = optional_copy(base_->host());
            const std::string_view drive = first_segment(base_->path());
            if (!starts_with_windows_drive_letter(from(p)) && drive.size() == 2 &&
                is_alpha(drive[0]) && drive[1] == ':') {
              r_.path += '/';
              r_.path += drive;
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_windows_drive_letter(buffer)) {
            // A drive letter, not a host: the path state takes the buffer as it is.
            state = State::kPath;
          } else if (buffer.empty()) {
            r_.host.emplace();
            state = State::kPathStart;
          } else {
            r_.host = detail::parse_host(buffer, false);
            if (!r_.host) return std::nullopt;
            if (*r_.host == "localhost") r_.host->clear();
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case State::kPathStart:
        if (special_) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          start_query(state);
        } else if (c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath: {
        const bool slash = c == '/' || (special_ && c == '\\');
        if (c != kEof && !slash && c != '?' && c != '#') {
          const std::ptrdiff_t end = run_end(p, special_ ? kSpecialPathStops : kPathStops);
          detail::append_encoded(buffer, slice(p, end), EncodeSet::kPath);
          p = end - 1;
        } else {
          if (is_double_dot(buffer)) {
            shorten_path(r_);
            // A dot segment at the end still leaves a trailing slash: "/a/b/.." shortens to "/a"
            // and becomes "/a/". When a slash follows, the next segment brings its own, so adding
            // one here would double it.
            if (!slash) r_.path += '/';
          } else if (is_single_dot(buffer)) {
            if (!slash) r_.path += '/';
          } else {
            // Only the first segment of a file path can be a drive. "C|" is stored as "C:", the
            // one form that shorten_path and kFileSlash recognize.
            if (r_.scheme == "file" && r_.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            r_.path += '/';
            r_.path += buffer;
          }
          buffer.clear();
          if (c == '?') start_query(state);
          if (c == '#') start_fragment(state);
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          start_query(state);
        } else if (c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          const std::ptrdiff_t end = run_end(p, kOpaquePathStops);
          detail::append_encoded(r_.path, slice(p, end), EncodeSet::kC0Control);
          p = end - 1;
        }
        break;

      case State::kQuery:
        if (c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          const std::ptrdiff_t end = run_end(p, kQueryStops);
          detail::append_encoded(*r_.query, slice(p, end),
                                 special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
          p = end - 1;
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          // No byte ends a fragment, so the whole rest goes in at once. Setting p to n - 1 leaves
          // one more turn, at kEof, which ends the loop.
          detail::append_encoded(*r_.fragment, from(p), EncodeSet::kFragment);
          p = n - 1;
        }
        break;
    }
    if (p >= n) break;
  }
  // Moves the record out of the parser, so run() can be called only once per object.
  return std::move(r_);
}

}  // namespace

std::optional<Url> parse(std::string_view input, const Url* base) {
  // Offsets are 32-bit and encoding can triple the size.
  if (input.size() > 0x3FFFFFFF) return std::nullopt;
  // Needed because the encoder works byte by byte and would turn malformed UTF-8 into escapes
  // without noticing.
  if (!base::is_utf8(input)) return std::nullopt;
  std::string storage;
  const std::string_view cleaned = clean_input(input, storage);
  std::optional<UrlRecord> record = Parser(cleaned, base).run();
  if (!record) return std::nullopt;
  return UrlBuilder::build(*record);
}

}  // namespace url

#include "url/punycode.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace url::detail {
namespace {

constexpr std::uint64_t kBase = 36;
constexpr std::uint64_t kTMin = 1;
constexpr std::uint64_t kTMax = 26;
constexpr std::uint64_t kSkew = 38;
constexpr std::uint64_t kDamp = 700;
constexpr std::uint64_t kInitialBias = 72;
constexpr char32_t kInitialN = 0x80;

std::uint64_t adapt(std::uint64_t delta, std::uint64_t points, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / points;
  std::uint64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

char digit(std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

void append_number(std::string& out, std::uint64_t q, std::uint64_t bias) {
  for (std::uint64_t k = kBase;; k += kBase) {
    const std::uint64_t t = k <= bias ? kTMin : k >= bias + kTMax ? kTMax : k - bias;
    if (q < t) break;
    out += digit(t + (q - t) % (kBase - t));
    q = (q - t) / (kBase - t);
  }
  out += digit(q);
}

// Counts marked positions below an index (a Fenwick tree).
class MarkedCount {
 public:
  explicit MarkedCount(std::size_t size) : tree_(size + 1, 0) {}
  void mark(std::size_t position) {
    for (std::size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  std::uint64_t below(std::size_t position) const {
    std::uint64_t count = 0;
    for (std::size_t i = position; i > 0; i -= i & (~i + 1)) count += tree_[i];
    return count;
  }

 private:
  std::vector<std::uint64_t> tree_;
};

}  // namespace

// RFC 3492's encoder scans the whole label once per distinct character. Here the characters
// are taken in the order it emits them (by value, then position), and the count of smaller
// characters before each one, which that scan adds up, comes from the tree.
std::string punycode_encode(std::u32string_view label) {
  std::string out;
  MarkedCount smaller(label.size());
  std::vector<std::pair<char32_t, std::size_t>> pending;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] < kInitialN) {
      out += static_cast<char>(label[i]);
      smaller.mark(i);
    } else {
      pending.emplace_back(label[i], i);
    }
  }
  const std::uint64_t basic = out.size();
  if (basic > 0) out += '-';
  std::sort(pending.begin(), pending.end());

  char32_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint64_t bias = kInitialBias;
  std::uint64_t handled = basic;
  for (std::size_t group = 0; group < pending.size();) {
    const char32_t m = pending[group].first;
    std::size_t end = group;
    while (end < pending.size() && pending[end].first == m) ++end;
    const std::uint64_t smaller_total = handled;
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    std::uint64_t counted = 0;  // smaller characters before the previous one of this group
    for (std::size_t i = group; i < end; ++i) {
      const std::uint64_t before = smaller.below(pending[i].second);
      delta += before - counted;
      counted = before;
      append_number(out, delta, bias);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    delta += smaller_total - counted + 1;
    n = m + 1;
    for (std::size_t i = group; i < end; ++i) smaller.mark(pending[i].second);
    group = end;
  }
  return out;
}

}  // namespace url::detail

/*
 * Matches text against a '*' pattern that the constructor cuts once into literal pieces; matches()
 * then checks the anchored pieces at the ends of the text and looks for the others in order
 * between them.
 */
#include "url/glob.h"

namespace url {

Glob::Glob(std::string_view pattern) : pattern_(pattern) {
  has_star_ = pattern.find('*') != std::string_view::npos;
  leading_star_ = !pattern.empty() && pattern.front() == '*';
  trailing_star_ = !pattern.empty() && pattern.back() == '*';
  std::size_t start = 0;
  while (start <= pattern.size()) {
    std::size_t star = pattern.find('*', start);
    if (star == std::string_view::npos) star = pattern.size();
    // Empty pieces are dropped: "a**b" gives a and b, and "*" gives none.
    if (star > start) pieces_.emplace_back(pattern.substr(start, star - start));
    start = star + 1;
  }
}

bool Glob::matches(std::string_view text) const {
  if (!has_star_) return text == pattern_;
  std::size_t first = 0;
  std::size_t last = pieces_.size();
  if (!leading_star_) {
    if (pieces_.empty() || text.substr(0, pieces_.front().size()) != pieces_.front()) return false;
    text.remove_prefix(pieces_.front().size());
    ++first;
  }
  if (!trailing_star_ && first < last) {
    const std::string& tail = pieces_.back();
    // The prefix is already cut off, so the two ends cannot share characters: "ab*ba" refuses
    // "aba", where only "a" is left.
    if (text.size() < tail.size() || text.substr(text.size() - tail.size()) != tail) return false;
    text.remove_suffix(tail.size());
    --last;
  }
  // Middle pieces, leftmost match each: greedy search is exact for '*'-only globs.
  for (std::size_t i = first; i < last; ++i) {
    std::size_t at = text.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    text.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace url

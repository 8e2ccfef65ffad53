// Glob patterns for labels: '*' matches any run of characters (the empty run too);
// every other character matches itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace url {

class Glob {
 public:
  explicit Glob(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return pattern_; }

 private:
  std::string pattern_;
  // The literal pieces between the stars; the first and last are anchored unless
  // the pattern begins or ends with '*'.
  std::vector<std::string> pieces_;
  bool leading_star_ = false;
  bool trailing_star_ = false;
  bool has_star_ = false;
};

}  // namespace url

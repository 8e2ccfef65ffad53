// Semantic versions (https://semver.org), as the package information carries them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty when absent
  std::string build_metadata;  // empty when absent

  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Strict semver 2.0.0 syntax: no leading zeros in numeric parts, no "v" prefix.
std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace fw

// Which pages listen to which events.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

// Names of events: letters, digits and "-/:_", 1 to 256 characters.
bool is_valid_event_name(std::string_view name);

class EventListeners {
 public:
  static constexpr std::size_t kMaxPerWindow = 4096;

  // False when the window already has kMaxPerWindow listeners.
  bool add(const std::string& window, const std::string& event, std::uint64_t handler);
  void remove(const std::string& window, const std::string& event, std::uint64_t handler);
  // A new page in the window, or the window is gone: its listeners are gone with it.
  void forget_window(const std::string& window);

  struct Target {
    std::string window;
    std::vector<std::uint64_t> handlers;
  };
  // The windows (all, or only `window`) with listeners for `event`.
  std::vector<Target> targets(std::string_view event,
                              std::optional<std::string_view> window = std::nullopt) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, std::set<std::uint64_t>, std::less<>>, std::less<>>
      by_window_;
};

}  // namespace fw

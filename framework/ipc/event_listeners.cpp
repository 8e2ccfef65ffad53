/*
 * Keeps a map from window to event name to a set of handler numbers, with one mutex held through
 * each member function. `add` fills the map, while `remove` and `forget_window` shrink it.
 * `targets` copies out what it finds, so its caller works on the result without the lock.
 */
#include "framework/ipc/event_listeners.h"

namespace fw {

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

bool EventListeners::add(const std::string& window, const std::string& event,
                         std::uint64_t handler) {
  std::lock_guard lock(mutex_);
  auto& events = by_window_[window];
  std::size_t count = 0;
  for (const auto& [name, handlers] : events) count += handlers.size();
  // The limit covers the window's listeners over all its events together. It is tested before the
  // insertion, so a full window gets false even for a handler it already has.
  if (count >= kMaxPerWindow) return false;
  // A set, so adding the same handler twice keeps one entry and returns true both times.
  events[event].insert(handler);
  return true;
}

void EventListeners::remove(const std::string& window, const std::string& event,
                            std::uint64_t handler) {
  std::lock_guard lock(mutex_);
  auto w = by_window_.find(window);
  if (w == by_window_.end()) return;
  auto e = w->second.find(event);
  if (e == w->second.end()) return;
  e->second.erase(handler);
  // Emptied sets and windows are dropped at once, so `targets` never reports a window with no
  // handlers.
  if (e->second.empty()) w->second.erase(e);
  if (w->second.empty()) by_window_.erase(w);
}

void EventListeners::forget_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  by_window_.erase(window);
}

std::vector<EventListeners::Target> EventListeners::targets(
    std::string_view event, std::optional<std::string_view> window) const {
  std::lock_guard lock(mutex_);
  std::vector<Target> out;
  for (const auto& [label, events] : by_window_) {
    if (window && label != *window) continue;
    auto e = events.find(event);
    if (e == events.end()) continue;
    out.push_back(Target{label, std::vector<std::uint64_t>(e->second.begin(), e->second.end())});
  }
  return out;
}

}  // namespace fw

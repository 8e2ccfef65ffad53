// Holding a download slot's lock, with poisoning: a holder that leaves by an exception marks
// the slot poisoned, and every later attempt to lock it answers "state poisoned".
#pragma once

#include <exception>
#include <mutex>
#include <utility>

#include "base/result.h"
#include "src/update/download_slot.h"

namespace tamzo {

inline constexpr const char* kStatePoisoned = "state poisoned";

class SlotGuard {
 public:
  // Locks the slot; "state poisoned" (and the lock released) when a holder failed before.
  static base::Result<SlotGuard> lock(LockedSlot& locked) {
    std::unique_lock lock(locked.mutex);
    if (locked.poisoned) return base::Error{kStatePoisoned};
    return SlotGuard(locked, std::move(lock));
  }

  SlotGuard(SlotGuard&& other) noexcept
      : locked_(other.locked_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
  SlotGuard& operator=(SlotGuard&&) = delete;
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

  ~SlotGuard() {
    // Unwinding through the holder (more exceptions in flight than when it locked).
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) locked_->poisoned = true;
  }

  DownloadSlot& slot() const { return locked_->slot; }
  DownloadSlot* operator->() const { return &locked_->slot; }

 private:
  SlotGuard(LockedSlot& locked, std::unique_lock<std::mutex> lock)
      : locked_(&locked), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}

  LockedSlot* locked_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

}  // namespace tamzo

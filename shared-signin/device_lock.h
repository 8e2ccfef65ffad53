// The device lock "device.lock": serialises every sign-in operation of every one of the
// maker's apps on the machine, through the file system alone.
#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shared-signin/lock_keeper.h"
#include "shared-signin/signin_dir.h"

namespace tamzo::signin {

inline constexpr std::string_view kLockFileName = "device.lock";
inline constexpr std::chrono::milliseconds kLockWait{3000};
inline constexpr std::chrono::milliseconds kLockRetryPause{40};
// A lock file last written more than this long ago is taken for abandoned.
inline constexpr std::chrono::nanoseconds kLockStaleAfter{std::chrono::seconds(20)};

// Held from a successful acquire_device_lock until release_device_lock (or destruction).
struct DeviceLock {
  std::filesystem::path path;  // the lock file
  bool held = false;
  LockKeeper keeper;  // the open file and its renewals

  DeviceLock() = default;
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock();
};

// A time-out (no text), or the system's text for a directory or file that could not be made.
struct DeviceLockError {
  bool timed_out = false;
  std::string text;
};

// True when a lock file last written at `last_write` is stale at `now` (both CLOCK_REALTIME
// at full precision): more than 20 s ago, strictly. A time in the future is never stale.
bool lock_is_stale(const timespec& now, const timespec& last_write);

// Creates `dir` when missing, then creates "device.lock" in it exclusively (never through a
// symbolic link) holding the process id and a line feed. While the file exists and is not
// stale, tries again every 40 ms until `wait` has passed; a stale file is taken over at once
// (take_over_stale_lock), never removing a lock that another process made meanwhile. The held
// file is renewed by `renewer`, which must outlive the lock.
base::Result<DeviceLock, DeviceLockError> acquire_device_lock(
    const SigninDir& dir, LockRenewer& renewer, std::chrono::milliseconds wait = kLockWait);

// Gives the lock back: when held, removes the lock file if it is still the one this lock
// created (same device and inode), then clears `held`. Never fails; a second call does
// nothing.
void release_device_lock(DeviceLock& lock) noexcept;

}  // namespace tamzo::signin

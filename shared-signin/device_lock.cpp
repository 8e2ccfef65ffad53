#include "shared-signin/device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

#include "shared-signin/stale_lock.h"

namespace tamzo::signin {
namespace {

DeviceLock held_lock(const std::filesystem::path& path, platform::UniqueFd file,
                     LockRenewer& renewer) {
  DeviceLock lock;
  lock.path = path;
  lock.held = true;
  lock.keeper = LockKeeper(std::move(file), renewer);
  return lock;
}

}  // namespace

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : path(std::move(other.path)),
      held(std::exchange(other.held, false)),
      keeper(std::move(other.keeper)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    release_device_lock(*this);
    path = std::move(other.path);
    held = std::exchange(other.held, false);
    keeper = std::move(other.keeper);
  }
  return *this;
}

DeviceLock::~DeviceLock() { release_device_lock(*this); }

bool lock_is_stale(const timespec& now, const timespec& last_write) {
  const bool future = now.tv_sec < last_write.tv_sec ||
                      (now.tv_sec == last_write.tv_sec && now.tv_nsec < last_write.tv_nsec);
  if (future) return false;
  const auto stale_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(kLockStaleAfter).count();
  // Far in the past: stale, and the subtraction below cannot overflow.
  if (now.tv_sec - (stale_seconds + 1) > last_write.tv_sec) return true;
  const std::int64_t elapsed =
      static_cast<std::int64_t>(now.tv_sec - last_write.tv_sec) * 1'000'000'000 +
      (static_cast<std::int64_t>(now.tv_nsec) - static_cast<std::int64_t>(last_write.tv_nsec));
  return elapsed > kLockStaleAfter.count();
}

base::Result<DeviceLock, DeviceLockError> acquire_device_lock(const SigninDir& dir,
                                                              LockRenewer& renewer,
                                                              std::chrono::milliseconds wait) {
  // A directory in the shared temporary directory is checked before every use; any other is
  // made when the lock file cannot be created for want of it.
  bool prepared = dir.in_shared_temp;
  if (prepared) {
    if (const base::Status ready = prepare_signin_dir(dir); !ready.ok()) {
      return DeviceLockError{false, ready.error()};
    }
  }
  const std::filesystem::path path = dir.path / kLockFileName;
  const auto start = std::chrono::steady_clock::now();
  bool removed_stale = false;
  while (true) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      write_holder_pid(fd);
      return held_lock(path, platform::UniqueFd(fd), renewer);
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error == ENOENT && !prepared) {
      prepared = true;
      if (const base::Status ready = prepare_signin_dir(dir); !ready.ok()) {
        return DeviceLockError{false, ready.error()};
      }
      continue;
    }
    if (error != EEXIST) return DeviceLockError{false, std::system_category().message(error)};

    TakeoverResult takeover = take_over_stale_lock(path);
    if (takeover.outcome == Takeover::kTaken) {
      return held_lock(path, std::move(takeover.file), renewer);
    }
    if (takeover.outcome == Takeover::kRemoved) {
      // Straight back to the create. Past the wait this happens once more at most, so a
      // file that keeps coming back stale cannot hold the caller for ever.
      const bool in_time = std::chrono::steady_clock::now() - start < wait;
      if (in_time || !removed_stale) {
        removed_stale = true;
        continue;
      }
    }
    if (std::chrono::steady_clock::now() - start >= wait) return DeviceLockError{true, {}};
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

void release_device_lock(DeviceLock& lock) noexcept {
  if (!lock.held) return;
  // Another app may have taken the file for stale and made its own: that one stays.
  lock.keeper.release(lock.path);
  lock.held = false;
}

}  // namespace tamzo::signin

#include "shared-signin/device_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

namespace tamzo::signin {
namespace {

void write_process_id(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // a write error is ignored: the file's existence is the lock
    written += static_cast<std::size_t>(count);
  }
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

base::Result<DeviceLock, DeviceLockError> acquire_device_lock(
    const SigninDir& dir, std::chrono::milliseconds wait, std::chrono::milliseconds refresh_every) {
  if (const base::Status ready = prepare_signin_dir(dir); !ready.ok()) {
    return DeviceLockError{false, ready.error()};
  }
  const std::filesystem::path path = dir.path / kLockFileName;
  const auto start = std::chrono::steady_clock::now();
  bool removed_stale = false;
  while (true) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      write_process_id(fd);
      DeviceLock lock;
      lock.path = path;
      lock.held = true;
      lock.keeper = LockKeeper(platform::UniqueFd(fd), refresh_every);
      return lock;
    }
    const int error = errno;
    if (error == EINTR) continue;
    if (error != EEXIST) return DeviceLockError{false, std::system_category().message(error)};

    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) {
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      if (lock_is_stale(now, status.st_mtim) && ::unlink(path.c_str()) == 0) {
        // Straight back to the create. Past the wait this happens once more at most, so a
        // file that keeps coming back stale cannot hold the caller for ever.
        const bool in_time = std::chrono::steady_clock::now() - start < wait;
        if (in_time || !removed_stale) {
          removed_stale = true;
          continue;
        }
      }
    }
    if (std::chrono::steady_clock::now() - start >= wait) return DeviceLockError{true, {}};
    std::this_thread::sleep_for(kLockRetryPause);
  }
}

void release_device_lock(DeviceLock& lock) noexcept {
  if (!lock.held) return;
  lock.keeper.stop();
  // Another app may have taken the file for stale and made its own: that one stays.
  if (lock.keeper.holds(lock.path)) ::unlink(lock.path.c_str());
  lock.keeper.close();
  lock.held = false;
}

}  // namespace tamzo::signin

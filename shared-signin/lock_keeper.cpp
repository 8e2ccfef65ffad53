#include "shared-signin/lock_keeper.h"

#include <sys/stat.h>

#include <system_error>

namespace tamzo::signin {

LockKeeper::LockKeeper(platform::UniqueFd file, std::chrono::milliseconds refresh_every)
    : file_(std::move(file)), wakeup_(std::make_unique<Wakeup>()) {
  const int fd = file_.get();
  Wakeup* wakeup = wakeup_.get();
  auto renew = [fd, wakeup, refresh_every](std::stop_token stop) {
    std::unique_lock lock(wakeup->mutex);
    while (!stop.stop_requested()) {
      // Returns early only when a stop is asked for.
      wakeup->condition.wait_for(lock, stop, refresh_every, [] { return false; });
      if (stop.stop_requested()) break;
      ::futimens(fd, nullptr);  // now, on the file held, whatever its name has become
    }
  };
  try {
    refresher_ = std::jthread(renew);
  } catch (const std::system_error&) {
    // No thread to be had: the lock still holds, without renewals.
  }
}

LockKeeper& LockKeeper::operator=(LockKeeper&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    wakeup_ = std::move(other.wakeup_);
    refresher_ = std::move(other.refresher_);
  }
  return *this;
}

void LockKeeper::stop() noexcept {
  if (refresher_.joinable()) {
    refresher_.request_stop();
    refresher_.join();
  }
}

bool LockKeeper::holds(const std::filesystem::path& path) const {
  if (!file_.valid()) return false;
  struct stat held {};
  struct stat named {};
  if (::fstat(file_.get(), &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void LockKeeper::close() noexcept {
  stop();
  file_.reset();
}

}  // namespace tamzo::signin

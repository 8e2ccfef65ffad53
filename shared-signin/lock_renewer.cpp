#include "shared-signin/lock_renewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace tamzo::signin {

LockRenewer::LockRenewer(std::chrono::milliseconds period) : period_(period) {}

LockRenewer::~LockRenewer() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void LockRenewer::keep(int fd) {
  if (period_ <= std::chrono::milliseconds::zero()) return;
  std::unique_lock lock(mutex_);
  files_.push_back(fd);
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&LockRenewer::run, this);
    } catch (const std::system_error&) {
      // Tried again with the next hold.
    }
    return;
  }
  if (!idle_) return;  // the worker's period is running: it finds the file when it ends
  idle_ = false;
  lock.unlock();
  wake_.notify_one();
}

void LockRenewer::forget(int fd) noexcept {
  const std::lock_guard lock(mutex_);
  const auto found = std::find(files_.begin(), files_.end(), fd);
  if (found == files_.end()) return;
  *found = files_.back();
  files_.pop_back();
}

// Renewals run under the mutex, so that forget() waits for one in progress. Once woken for a
// file, the worker waits a whole period before it may go idle again, so that a run of short
// holds wakes it once, not once a hold.
void LockRenewer::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (files_.empty()) {
      idle_ = true;
      wake_.wait(lock, [this] { return stopping_ || !idle_; });
    }
    if (wake_.wait_for(lock, period_, [this] { return stopping_; })) break;
    for (const int fd : files_) ::futimens(fd, nullptr);  // now, whatever its name has become
  }
}

}  // namespace tamzo::signin

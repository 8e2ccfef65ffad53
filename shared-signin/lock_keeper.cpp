#include "shared-signin/lock_keeper.h"

#include <signal.h>
#include <sys/stat.h>
#include <time.h>

#include <mutex>
#include <utility>

namespace tamzo::signin {

// A one-shot timer that each expiry arms again, so that at most one expiry is ever on its
// way. The expiry runs on a thread of the C library's timer service; it and stop() meet
// under the mutex, and whichever comes last frees the block.
struct LockKeeper::Renewal {
  std::mutex mutex;
  int fd = -1;
  itimerspec period{};
  timer_t timer{};
  bool armed = false;    // the last arming succeeded: an expiry will come unless disarmed
  bool stopped = false;  // the keeper has gone: the coming expiry only cleans up

  void arm() { armed = ::timer_settime(timer, 0, &period, nullptr) == 0; }

  static void expire(sigval value) {
    auto* renewal = static_cast<Renewal*>(value.sival_ptr);
    std::unique_lock lock(renewal->mutex);
    if (renewal->stopped) {
      lock.unlock();
      ::timer_delete(renewal->timer);
      delete renewal;
      return;
    }
    ::futimens(renewal->fd, nullptr);  // now, on the file held, whatever its name has become
    renewal->arm();
  }
};

LockKeeper::LockKeeper(platform::UniqueFd file, std::chrono::milliseconds refresh_every)
    : file_(std::move(file)) {
  if (refresh_every <= std::chrono::milliseconds::zero()) return;  // a zero period disarms
  auto* renewal = new Renewal;
  renewal->fd = file_.get();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(refresh_every);
  renewal->period.it_value.tv_sec = static_cast<time_t>(seconds.count());
  renewal->period.it_value.tv_nsec =
      static_cast<long>(std::chrono::nanoseconds(refresh_every - seconds).count());
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD;
  event.sigev_notify_function = &Renewal::expire;
  event.sigev_value.sival_ptr = renewal;
  if (::timer_create(CLOCK_MONOTONIC, &event, &renewal->timer) != 0) {
    delete renewal;  // no timer to be had: the lock still holds, without renewals
    return;
  }
  {
    const std::lock_guard lock(renewal->mutex);
    renewal->arm();
  }
  renewal_ = renewal;
}

LockKeeper::LockKeeper(LockKeeper&& other) noexcept
    : file_(std::move(other.file_)), renewal_(std::exchange(other.renewal_, nullptr)) {}

LockKeeper& LockKeeper::operator=(LockKeeper&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    renewal_ = std::exchange(other.renewal_, nullptr);
  }
  return *this;
}

void LockKeeper::stop() noexcept {
  Renewal* renewal = std::exchange(renewal_, nullptr);
  if (renewal == nullptr) return;
  std::unique_lock lock(renewal->mutex);
  itimerspec disarmed{};
  itimerspec before{};
  ::timer_settime(renewal->timer, 0, &disarmed, &before);
  const bool ran_out = before.it_value.tv_sec == 0 && before.it_value.tv_nsec == 0;
  if (renewal->armed && ran_out) {
    renewal->stopped = true;  // an expiry is on its way and ends it all
    return;
  }
  lock.unlock();
  ::timer_delete(renewal->timer);
  delete renewal;
}

void LockKeeper::release(const std::filesystem::path& path) noexcept {
  stop();
  struct stat held {};
  const bool known = file_.valid() && ::fstat(file_.get(), &held) == 0;
  // Closed first: a file removed while still open costs the file system more work.
  file_.reset();
  struct stat named {};
  if (known && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    ::unlink(path.c_str());
  }
}

void LockKeeper::close() noexcept {
  stop();
  file_.reset();
}

}  // namespace tamzo::signin

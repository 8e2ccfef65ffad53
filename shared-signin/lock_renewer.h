// Renews the last-write time of the lock files held in a process, so that other apps never
// take a long operation's lock for stale. One worker thread, started with the first hold,
// serves every hold kept through the renewer, whatever its holder is doing meanwhile. It
// sleeps while nothing is kept, and a hold wakes it at most once a period: a run of short holds
// costs no system call beyond the lock file's own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tamzo::signin {

// How often a holder renews its lock file's last-write time.
inline constexpr std::chrono::milliseconds kLockRefreshInterval{5000};

// Must outlive every hold kept through it; its destruction stops and joins the worker.
class LockRenewer {
 public:
  // Renews every kept file once a `period`; a period of zero or less renews nothing.
  explicit LockRenewer(std::chrono::milliseconds period = kLockRefreshInterval);
  LockRenewer(const LockRenewer&) = delete;
  LockRenewer& operator=(const LockRenewer&) = delete;
  ~LockRenewer();

  // Renews the open file `fd` within a period from now, then every period, until forget(fd).
  // Without a worker to be had (no thread could be started), the file is not renewed; the
  // lock still holds.
  void keep(int fd);
  // Stops renewing `fd`; when it returns, no renewal touches that descriptor.
  void forget(int fd) noexcept;

 private:
  void run();

  const std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> files_;  // under mutex_, as the flags below
  bool idle_ = false;       // the worker waits for keep() to wake it, not for its period
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tamzo::signin

// Keeps a held lock file: its descriptor, and a thread that renews its last-write time so
// that other apps never take a long operation's lock for stale.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

namespace tamzo::signin {

class LockKeeper {
 public:
  LockKeeper() = default;
  // Takes the open lock file and renews its last-write time every `refresh_every`.
  LockKeeper(platform::UniqueFd file, std::chrono::milliseconds refresh_every);
  LockKeeper(LockKeeper&& other) noexcept = default;
  LockKeeper& operator=(LockKeeper&& other) noexcept;
  LockKeeper(const LockKeeper&) = delete;
  LockKeeper& operator=(const LockKeeper&) = delete;
  ~LockKeeper() { stop(); }

  // Ends the renewals (waits for the thread) and closes nothing.
  void stop() noexcept;
  // True when `path` names the very file held (same device and inode), not a replacement.
  bool holds(const std::filesystem::path& path) const;
  // Stops and closes the file.
  void close() noexcept;

 private:
  struct Wakeup {
    std::mutex mutex;
    std::condition_variable_any condition;
  };
  platform::UniqueFd file_;
  std::unique_ptr<Wakeup> wakeup_;
  std::jthread refresher_;  // last: stopped before the members it uses go
};

}  // namespace tamzo::signin

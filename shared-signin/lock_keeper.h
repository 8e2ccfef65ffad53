// Keeps a held lock file: its descriptor, and a timer that renews its last-write time so that
// other apps never take a long operation's lock for stale. No thread is started for a hold
// shorter than one renewal period.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/unique_fd.h"

namespace tamzo::signin {

class LockKeeper {
 public:
  LockKeeper() = default;
  // Takes the open lock file and renews its last-write time every `refresh_every`.
  LockKeeper(platform::UniqueFd file, std::chrono::milliseconds refresh_every);
  LockKeeper(LockKeeper&& other) noexcept;
  LockKeeper& operator=(LockKeeper&& other) noexcept;
  LockKeeper(const LockKeeper&) = delete;
  LockKeeper& operator=(const LockKeeper&) = delete;
  ~LockKeeper() { close(); }

  // Stops the renewals, closes the file, then removes `path` if it still names the very file
  // held (same device and inode), not one that another app made in its place.
  void release(const std::filesystem::path& path) noexcept;
  // Stops the renewals and closes the file.
  void close() noexcept;

 private:
  // Ends the renewals; after it returns none touches the file.
  void stop() noexcept;

  struct Renewal;  // shared with the timer's expiries
  platform::UniqueFd file_;
  Renewal* renewal_ = nullptr;
};

}  // namespace tamzo::signin

// Keeps a held lock file: its descriptor, kept renewed by a LockRenewer until it is given back.
#pragma once

#include <filesystem>

#include "platform/unique_fd.h"
#include "shared-signin/lock_renewer.h"

namespace tamzo::signin {

class LockKeeper {
 public:
  LockKeeper() = default;
  // Takes the open lock file and has `renewer` renew its last-write time.
  LockKeeper(platform::UniqueFd file, LockRenewer& renewer);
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

  platform::UniqueFd file_;
  LockRenewer* renewer_ = nullptr;  // while the file is kept renewed
};

}  // namespace tamzo::signin

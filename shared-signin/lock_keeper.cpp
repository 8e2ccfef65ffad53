#include "shared-signin/lock_keeper.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tamzo::signin {

LockKeeper::LockKeeper(platform::UniqueFd file, LockRenewer& renewer) : file_(std::move(file)) {
  if (!file_.valid()) return;
  renewer.keep(file_.get());
  renewer_ = &renewer;
}

LockKeeper::LockKeeper(LockKeeper&& other) noexcept
    : file_(std::move(other.file_)), renewer_(std::exchange(other.renewer_, nullptr)) {}

LockKeeper& LockKeeper::operator=(LockKeeper&& other) noexcept {
  if (this != &other) {
    close();
    file_ = std::move(other.file_);
    renewer_ = std::exchange(other.renewer_, nullptr);
  }
  return *this;
}

void LockKeeper::stop() noexcept {
  if (LockRenewer* renewer = std::exchange(renewer_, nullptr)) renewer->forget(file_.get());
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

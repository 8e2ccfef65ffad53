#include "src/update/sealed_download.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/program_path.h"
#include "platform/random.h"
#include "src/update/download_folder.h"
#include "src/update/download_transfer.h"
#include "src/update/slot_guard.h"

namespace tamzo {
namespace {

// A new subfolder .sealed-HEX (mode 0700) of `parent`; its name.
base::Result<std::string> make_sealed_dir(int parent) {
  int error = EEXIST;
  for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
    std::string name = ".sealed-" + platform::random_hex(8);
    if (::mkdirat(parent, name.c_str(), 0700) == 0) return name;
    error = errno;
  }
  return base::Error{platform::errno_text(error)};
}

base::Result<platform::UniqueFd> open_dir_at(int parent, const std::string& name) {
  platform::UniqueFd fd(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return base::Error{platform::errno_text(errno)};
  return fd;
}

}  // namespace

base::Result<SealedDownload> seal_download(LockedSlot& slot, const SealOptions& options) {
  auto guard = SlotGuard::lock(slot);
  if (!guard) return guard.failure();
  DownloadSlot& armed = guard->slot();
  if (!armed.path) return base::Error{kNoDownload};

  SealedDownload sealed;
  sealed.original = *armed.path;
  sealed.total = armed.total;
  sealed.received = armed.received;
  if (options.take_path) armed.path.reset();

  const std::filesystem::path folder = sealed.original.parent_path();
  const std::string name = sealed.original.filename().string();
  auto download_dir = open_private_folder(folder);
  // A folder removed, replaced by a link or taken over since the download began holds no
  // file of ours.
  if (!download_dir) return base::Error{std::string(options.unreadable)};
  sealed.download_dir = std::move(download_dir->fd);
  const int parent = sealed.download_dir.get();

  // A missing file is found before any subfolder is made.
  struct stat before {};
  if (::fstatat(parent, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(before.st_mode)) {
    return base::Error{std::string(options.unreadable)};
  }
  auto sealed_name = make_sealed_dir(parent);
  if (!sealed_name) return sealed_name.failure();
  auto sealed_dir = open_dir_at(parent, *sealed_name);
  if (!sealed_dir) {
    ::unlinkat(parent, sealed_name->c_str(), AT_REMOVEDIR);
    return sealed_dir.failure();
  }
  sealed.sealed_dir = std::move(*sealed_dir);
  const int inner = sealed.sealed_dir.get();
  const auto give_up = [&](std::string text) {
    ::unlinkat(parent, sealed_name->c_str(), AT_REMOVEDIR);
    return base::Error{std::move(text)};
  };

  // rename moves a link itself, never its target; the open below then refuses it.
  if (::renameat(parent, name.c_str(), inner, name.c_str()) != 0) {
    if (errno == ENOENT) return give_up(std::string(options.unreadable));
    return give_up(platform::errno_text(errno));
  }
  sealed.path = folder / *sealed_name / name;
  sealed.file.reset(::openat(inner, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!sealed.file.valid() || ::fstat(sealed.file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    restore_sealed(sealed);
    return base::Error{std::string(options.unreadable)};
  }
  // Owner only, in a private folder; an AppImage runs as a program.
  if (::fchmod(sealed.file.get(), 0700) != 0) {
    const int error = errno;
    restore_sealed(sealed);
    return base::Error{platform::errno_text(error)};
  }
  sealed.size = static_cast<std::uint64_t>(info.st_size);
  return sealed;
}

base::Status confirm_sealed(const SealedDownload& sealed) {
  struct stat opened {};
  struct stat named {};
  const std::string name = sealed.path.filename().string();
  if (::fstat(sealed.file.get(), &opened) != 0 ||
      ::fstatat(sealed.sealed_dir.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    return base::Error{"installer changed after its check"};
  }
  return base::ok_status();
}

void remove_sealed(const SealedDownload& sealed) {
  const std::string name = sealed.path.filename().string();
  const std::string sealed_name = sealed.path.parent_path().filename().string();
  ::unlinkat(sealed.sealed_dir.get(), name.c_str(), 0);
  ::unlinkat(sealed.download_dir.get(), sealed_name.c_str(), AT_REMOVEDIR);
}

void restore_sealed(const SealedDownload& sealed) {
  const std::string name = sealed.path.filename().string();
  const std::string sealed_name = sealed.path.parent_path().filename().string();
  if (::renameat2(sealed.sealed_dir.get(), name.c_str(), sealed.download_dir.get(), name.c_str(),
                  RENAME_NOREPLACE) == 0) {
    ::unlinkat(sealed.download_dir.get(), sealed_name.c_str(), AT_REMOVEDIR);
  }
}

void disarm_if_unchanged(LockedSlot& slot, const SealedDownload& sealed) {
  auto guard = SlotGuard::lock(slot);
  if (!guard) return;
  DownloadSlot& armed = guard->slot();
  if (armed.path == sealed.original && armed.total == sealed.total &&
      armed.received == sealed.received) {
    armed.path.reset();
  }
}

}  // namespace tamzo

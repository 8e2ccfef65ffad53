#include "shared-signin/stale_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "shared-signin/device_lock.h"

namespace tamzo::signin {
namespace {

bool is_stale_now(const struct stat& status) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return lock_is_stale(now, status.st_mtim);
}

// True when `path` names the file `judged` describes, and that file is still stale.
bool is_judged_file(const std::filesystem::path& path, const struct stat& judged) {
  struct stat named {};
  return ::lstat(path.c_str(), &named) == 0 && named.st_dev == judged.st_dev &&
         named.st_ino == judged.st_ino && is_stale_now(named);
}

bool swap_names(const std::filesystem::path& a, const std::filesystem::path& b) {
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

// Without a swap: moves the lock file aside, removes it when it is the judged one, else links
// it back under its name (which fails, leaving the newer file, if a third process has made
// one in the short moment the name stood free).
Takeover move_aside(const std::filesystem::path& path, const std::filesystem::path& aside,
                    const struct stat& judged) {
  if (::rename(path.c_str(), aside.c_str()) != 0) return Takeover::kNone;
  const bool stale = is_judged_file(aside, judged);
  if (!stale) (void)::link(aside.c_str(), path.c_str());
  ::unlink(aside.c_str());
  return stale ? Takeover::kRemoved : Takeover::kNone;
}

}  // namespace

void write_holder_pid(int fd) {
  const std::string text = std::to_string(::getpid()) + "\n";
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    written += static_cast<std::size_t>(count);
  }
}

TakeoverResult take_over_stale_lock(const std::filesystem::path& path) {
  // One takeover at a time among the processes that take over this way, or two could swap
  // each other's files: a lock of the directory that dies with its holder and is never
  // waited for. The lock itself stays the lock file's existence.
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  const platform::UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid() || ::flock(dir.get(), LOCK_EX | LOCK_NB) != 0) return {};

  // Held open, the judged file keeps its inode number from going to a new file.
  const platform::UniqueFd pinned(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat judged {};
  if (!pinned.valid()) return {errno == ENOENT ? Takeover::kRemoved : Takeover::kNone, {}};
  if (::fstat(pinned.get(), &judged) != 0) return {};
  if (S_ISDIR(judged.st_mode) || !is_stale_now(judged)) return {};

  // The new lock file, under a name of its own beside the lock.
  std::string name = (path.parent_path() / ".device.lock-XXXXXX").string();
  platform::UniqueFd file(::mkostemp(name.data(), O_CLOEXEC));
  if (!file.valid()) return {};
  const std::filesystem::path fresh = name;
  write_holder_pid(file.get());

  if (!swap_names(fresh, path)) {
    const int error = errno;
    // EINVAL, ENOSYS: names cannot be swapped here; ENOENT: the lock file went meanwhile.
    ::unlink(fresh.c_str());
    if (error == EINVAL || error == ENOSYS) return {move_aside(path, fresh, judged), {}};
    return {error == ENOENT ? Takeover::kRemoved : Takeover::kNone, {}};
  }
  // `fresh` now names the file that was the lock.
  if (is_judged_file(fresh, judged)) {
    ::unlink(fresh.c_str());
    return {Takeover::kTaken, std::move(file)};
  }
  // A lock that an app taking over by name made since the judgement: it goes back. When that
  // fails because the name is gone, its holder has given it back by name (taking ours).
  if (swap_names(fresh, path) || errno == ENOENT) ::unlink(fresh.c_str());
  return {};
}

}  // namespace tamzo::signin

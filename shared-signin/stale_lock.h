// Taking over a stale "device.lock" so that only the file judged stale is ever removed, never
// a fresh lock that another process made in the meantime.
#pragma once

#include <filesystem>

#include "platform/unique_fd.h"

namespace tamzo::signin {

// Writes a lock file's content: the process id in decimal and a line feed. A write error is
// ignored: the file's existence is the lock.
void write_holder_pid(int fd);

enum class Takeover {
  kNone,     // not stale, gone, or not to be replaced: wait as for a held lock
  kTaken,    // the lock is this process's: `file` is its open lock file
  kRemoved,  // the stale file is gone: try to create the lock again at once
};

struct TakeoverResult {
  Takeover outcome = Takeover::kNone;
  platform::UniqueFd file;
};

// When the lock file at `path` is stale, puts a new lock file of this process (the process id
// and a line feed) in its place in one step, so that the name never stands free for a third
// process, then removes the file that was there only when it is the very file judged stale
// (same device and inode, held open meanwhile so that neither can be reused) and still stale;
// otherwise that file is put back in one step. Takeovers in one directory take turns through
// a lock of the directory (flock, tried without waiting), so that only an app that removes
// stale files by name can act in between. Where the file system cannot swap two names, the
// file is moved aside, checked the same way, and linked back unless it was the stale one. A
// directory of that name is never taken over.
TakeoverResult take_over_stale_lock(const std::filesystem::path& path);

}  // namespace tamzo::signin

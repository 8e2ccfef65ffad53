// The device lock: exclusive creation, the stale rule, the wait, and the holder's renewals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <string>
#include <thread>

#include "shared-signin/device_lock.h"
#include "tests/support/scratch_dir.h"

namespace tamzo::signin {
namespace {

using namespace std::chrono_literals;

// Exercises the device lock against real files in scratch folders, from the pure staleness rule up
// to renewals in the background. Rather than wait 20 seconds, the tests move a lock file's
// last-write time and then look at what is left on disk: whether the file exists, what it says and
// how old it is. Tests that take a lock declare the LockRenewer first, so it outlives the locks
// acquired with it.
timespec at(long long seconds, long nanoseconds) {
  timespec time{};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = nanoseconds;
  return time;
}

// The limit is strict: an age of exactly 20 s is still fresh, one nanosecond more is stale.
// Seconds and nanoseconds must be weighed together: from 21 s back plus 999'999'999 ns to now is
// 20.000000001 s, hence stale. The rows with halved LLONG limits have differences that fit in
// 64-bit seconds but would overflow if turned into 64-bit nanoseconds.
TEST(DeviceLock, StaleRule) {
  const long long now = 1'700'000'000;
  const struct {
    const char* what;
    timespec now;
    timespec last_write;
    bool stale;
  } cases[] = {
      {"exactly 20 s ago", at(now, 500), at(now - 20, 500), false},
      {"20 s and 1 ns ago", at(now, 501), at(now - 20, 500), true},
      {"20.0000001 s ago", at(now, 100), at(now - 20, 0), true},
      {"19.999999999 s ago", at(now, 0), at(now - 20, 1), false},
      {"20 s and 1 ns, across a second", at(now, 0), at(now - 21, 999'999'999), true},
      {"5 s ago", at(now, 0), at(now - 5, 0), false},
      {"just now", at(now, 7), at(now, 7), false},
      {"1 ns in the future", at(now, 7), at(now, 8), false},
      {"an hour in the future", at(now, 0), at(now + 3600, 0), false},
      {"1970", at(now, 0), at(0, 0), true},
      {"long before 1970", at(now, 0), at(LLONG_MIN / 2, 0), true},
      {"far in the future", at(now, 0), at(LLONG_MAX / 2, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(lock_is_stale(c.now, c.last_write), c.stale) << c.what;
}

// Sets the times of `file` to the wall clock plus `from_now`; a negative value ages it. With
// AT_SYMLINK_NOFOLLOW in `flags` a symbolic link itself is dated, otherwise its target. A failed
// ASSERT leaves just this helper, and the calling test runs on.
void set_last_write(const std::filesystem::path& file, std::chrono::seconds from_now,
                    int flags = 0) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += static_cast<time_t>(from_now.count());
  // The first entry is the access time, the second the last-write time that the stale rule looks
  // at.
  const timespec times[2] = {now, now};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, flags), 0) << file;
}

TEST(DeviceLock, TakesAndGivesBack) {
  LockRenewer renewer;
  tamzo_test::ScratchDir temp;
  // Neither "new" nor "new/dir" exists yet, so taking the lock has to create both levels.
  const SigninDir dir{temp.path() / "new" / "dir", false};
  auto acquired = acquire_device_lock(dir, renewer, 0ms);
  ASSERT_TRUE(acquired.ok()) << acquired.error().text;
  DeviceLock& lock = acquired.value();
  EXPECT_TRUE(lock.held);
  EXPECT_EQ(lock.path, dir.path / "device.lock");
  EXPECT_EQ(tamzo_test::read_file(lock.path), std::to_string(::getpid()) + "\n");

  release_device_lock(lock);
  EXPECT_FALSE(lock.held);
  EXPECT_FALSE(std::filesystem::exists(dir.path / "device.lock"));
  release_device_lock(lock);  // a second call does nothing
  EXPECT_FALSE(lock.held);
}

// What an existing "device.lock" does to a caller that waits 150 ms (or not at all).
TEST(DeviceLock, ExistingLockFiles) {
  // One renewer serves all the cases, while each case gets a scratch folder of its own, so no lock
  // file carries over.
  LockRenewer renewer;
  enum class Kind { kFile, kSymlinkToFile, kDanglingSymlink };
  const struct {
    const char* what;
    Kind kind;
    std::chrono::seconds last_write;  // relative to now
    std::chrono::milliseconds wait;
    bool taken;
  } cases[] = {
      {"held, written 5 s ago", Kind::kFile, -5s, 150ms, false},
      {"held, written just now", Kind::kFile, 0s, 150ms, false},
      {"stale (21 s): removed and taken at once", Kind::kFile, -21s, 0ms, true},
      {"an hour ahead: never stale", Kind::kFile, 3600s, 150ms, false},
      {"a fresh symbolic link", Kind::kSymlinkToFile, 0s, 150ms, false},
      {"a fresh dangling symbolic link", Kind::kDanglingSymlink, 0s, 150ms, false},
      {"a stale symbolic link: the link goes", Kind::kSymlinkToFile, -21s, 0ms, true},
  };
  for (const auto& c : cases) {
    tamzo_test::ScratchDir temp;
    const SigninDir dir{temp.path(), false};
    const std::filesystem::path lock_file = temp.path() / "device.lock";
    const std::filesystem::path target = temp.path() / "target";
    if (c.kind == Kind::kFile) {
      tamzo_test::write_file(lock_file, "999\n");
      // Has to follow the write, which would itself set the last-write time to now.
      set_last_write(lock_file, c.last_write);
    } else {
      // For the dangling kind the target is left out, so the link points at nothing.
      if (c.kind == Kind::kSymlinkToFile) tamzo_test::write_file(target, "keep");
      std::filesystem::create_symlink(target, lock_file);
      // Dates the link, not its target; following a dangling link would fail for want of a file.
      set_last_write(lock_file, c.last_write, AT_SYMLINK_NOFOLLOW);
    }
    // Declared after `temp`, so a lock that was taken is given back before the scratch folder
    // goes.
    auto acquired = acquire_device_lock(dir, renewer, c.wait);
    EXPECT_EQ(acquired.ok(), c.taken) << c.what;
    if (acquired.ok()) {
      // A stale link must be replaced by a regular file, not written through.
      EXPECT_FALSE(std::filesystem::is_symlink(lock_file)) << c.what;
      EXPECT_EQ(tamzo_test::read_file(lock_file), std::to_string(::getpid()) + "\n") << c.what;
    } else {
      // A wait that ran out is told by the flag alone, with no text; errors of the directory are
      // the opposite.
      EXPECT_TRUE(acquired.error().timed_out) << c.what;
      EXPECT_TRUE(acquired.error().text.empty()) << c.what;
      // exists() follows links and is false for a dangling one, so the link has to be asked about
      // separately.
      EXPECT_TRUE(std::filesystem::is_symlink(lock_file) || std::filesystem::exists(lock_file))
          << c.what << ": the holder's file stays";
    }
    if (c.kind == Kind::kSymlinkToFile) {
      EXPECT_EQ(tamzo_test::read_file(target), "keep") << c.what << ": never followed";
    }
    // Creating the lock file through a dangling link would make the target appear, so it must
    // still be absent.
    EXPECT_FALSE(std::filesystem::exists(target) && c.kind == Kind::kDanglingSymlink) << c.what;
  }
}

// The lock also excludes callers within one process: the file names this very process, yet the
// second call waits its 100 ms and times out. Once the first lock is released, a call that does
// not wait succeeds.
TEST(DeviceLock, SecondOperationOfTheSameProcessWaits) {
  LockRenewer renewer;
  tamzo_test::ScratchDir temp;
  const SigninDir dir{temp.path(), false};
  auto first = acquire_device_lock(dir, renewer, 0ms);
  ASSERT_TRUE(first.ok());
  auto second = acquire_device_lock(dir, renewer, 100ms);
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().timed_out);
  release_device_lock(first.value());
  EXPECT_TRUE(acquire_device_lock(dir, renewer, 0ms).ok());
}

// A plain file stands where a folder is needed, as the parent in the first case and as the folder
// itself in the other two. Such failures must come back as errors with a text, not as a wait that
// ran out, or callers that retry on a timeout would loop forever.
TEST(DeviceLock, DirectoryErrorsCarryTheSystemText) {
  LockRenewer renewer;
  tamzo_test::ScratchDir temp;
  const std::filesystem::path file = temp.path() / "plain-file";
  tamzo_test::write_file(file, "x");
  const SigninDir cases[] = {
      {file / "sub", false},
      {file, false},
      {file, true},
  };
  for (const SigninDir& dir : cases) {
    auto acquired = acquire_device_lock(dir, renewer, 0ms);
    EXPECT_FALSE(acquired.ok()) << dir.path;
    if (acquired.ok()) continue;
    EXPECT_FALSE(acquired.error().timed_out) << dir.path;
    EXPECT_FALSE(acquired.error().text.empty()) << dir.path;
  }
}

TEST(DeviceLock, ReleaseLeavesAnotherAppsLockFile) {
  LockRenewer renewer;
  tamzo_test::ScratchDir temp;
  auto acquired = acquire_device_lock(SigninDir{temp.path(), false}, renewer, 0ms);
  ASSERT_TRUE(acquired.ok());
  // Another app took the file for stale and made its own.
  const std::filesystem::path lock_file = acquired.value().path;
  // Removing first makes the next write create a new file, instead of changing the text of the one
  // this lock made.
  std::filesystem::remove(lock_file);
  tamzo_test::write_file(lock_file, "4242\n");
  release_device_lock(acquired.value());
  // The lock counts as given back even though the file, now another's, stays.
  EXPECT_FALSE(acquired.value().held);
  EXPECT_EQ(tamzo_test::read_file(lock_file), "4242\n");
}

TEST(DeviceLock, GoesWithItsOwner) {
  LockRenewer renewer;
  tamzo_test::ScratchDir temp;
  const std::filesystem::path lock_file = temp.path() / "device.lock";
  {
    auto acquired = acquire_device_lock(SigninDir{temp.path(), false}, renewer, 0ms);
    ASSERT_TRUE(acquired.ok());
    DeviceLock moved = std::move(acquired.value());
    // The moved-from lock no longer holds anything, so the file's removal at the end of the block
    // is left to `moved`.
    EXPECT_FALSE(acquired.value().held);
    EXPECT_TRUE(moved.held);
    EXPECT_TRUE(std::filesystem::exists(lock_file));
  }
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

bool is_stale_now(const std::filesystem::path& file) {
  struct stat status {};
  // lstat looks at a link itself. A missing file counts as stale, so renewed_after_aging never
  // takes a vanished lock for a renewed one.
  if (::lstat(file.c_str(), &status) != 0) return true;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return lock_is_stale(now, status.st_mtim);
}

// Ages `file` by an hour, then waits (up to a generous limit) until its last-write time is
// recent again. Measures nothing.
bool renewed_after_aging(const std::filesystem::path& file) {
  // An hour is far beyond the 20 s limit, so the check below passes only after something has
  // written a newer time.
  set_last_write(file, -3600s);
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    if (!is_stale_now(file)) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// The descriptor of this process that has `file` open, or -1.
int descriptor_of(const std::filesystem::path& file) {
  // Each entry is a link named after a descriptor number. Pipes and sockets have targets that are
  // no real paths; the error_code overloads let the loop pass over them instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && std::filesystem::equivalent(target, file, error) && !error) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

// The renewals keep a long operation's lock from being taken for stale, again and again,
// while the holding thread is blocked (as in an exchange with a server).
TEST(DeviceLock, HolderRenewsTheLastWriteTime) {
  LockRenewer renewer(20ms);
  tamzo_test::ScratchDir temp;
  const SigninDir dir{temp.path(), false};
  const std::filesystem::path lock_file = temp.path() / "device.lock";
  std::promise<bool> taken;
  std::promise<void> done;
  // The holder sleeps on `done` while it has the lock, so the renewals cannot come from its own
  // thread.
  std::thread holder([&] {
    auto acquired = acquire_device_lock(dir, renewer, 0ms);
    // Set on failure too, or the main thread would wait forever.
    taken.set_value(acquired.ok());
    done.get_future().wait();
  });
  const bool held = taken.get_future().get();
  // No ASSERT until the thread is joined: returning early would destroy a joinable std::thread,
  // which ends the program.
  if (held) {
    EXPECT_TRUE(renewed_after_aging(lock_file));
    EXPECT_TRUE(renewed_after_aging(lock_file)) << "renewed once only";
    // A second operation still finds the lock held.
    EXPECT_FALSE(acquire_device_lock(dir, renewer, 0ms).ok());
  }
  done.set_value();
  holder.join();
  ASSERT_TRUE(held);
  // The lock was released when the holder's function returned, so this holds only after the join.
  EXPECT_FALSE(std::filesystem::exists(lock_file));
}

// After the release, no renewal touches the released descriptor, even once its number names
// another file; the locks still held go on being renewed.
TEST(DeviceLock, RenewalsEndWithTheRelease) {
  LockRenewer renewer(5ms);
  tamzo_test::ScratchDir temp;
  auto released = acquire_device_lock(SigninDir{temp.path() / "released", false}, renewer, 0ms);
  ASSERT_TRUE(released.ok());
  // Looked up before the release, while the descriptor is still open and the path still names its
  // file.
  const int fd = descriptor_of(released.value().path);
  ASSERT_GE(fd, 0);
  // A folder of its own lets this lock be held alongside the first.
  auto kept = acquire_device_lock(SigninDir{temp.path() / "kept", false}, renewer, 0ms);
  ASSERT_TRUE(kept.ok());
  release_device_lock(released.value());

  const std::filesystem::path other = temp.path() / "other";
  tamzo_test::write_file(other, "x");
  const int opened = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(opened, 0);
  // open usually hands out the lowest free number, often the one just released. If not, dup3 puts
  // `other` on exactly that number; with equal numbers dup3 would fail with EINVAL.
  if (opened != fd) {
    ASSERT_EQ(::dup3(opened, fd, O_CLOEXEC), fd);
    ::close(opened);
  }
  const platform::UniqueFd reused(fd);
  // `other` now sits an hour back under the old number, so a stray renewal through that number
  // would make it fresh and fail the last check.
  set_last_write(other, -3600s);
  // The second renewal seen comes from a round of renewals begun after `other` was aged.
  EXPECT_TRUE(renewed_after_aging(kept.value().path));
  EXPECT_TRUE(renewed_after_aging(kept.value().path));
  EXPECT_TRUE(is_stale_now(other)) << "a renewal touched the released descriptor";
}

}  // namespace
}  // namespace tamzo::signin

// Many processes and threads increment one counter under the device lock: none is lost.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shared-signin/device_lock.h"
#include "tests/support/scratch_dir.h"

extern char** environ;

namespace tamzo::signin {
namespace {

TEST(DeviceLockStress, EightProcessesLoseNoIncrement) {
  constexpr int kProcesses = 8;
  constexpr int kIterations = 50;
  tamzo_test::ScratchDir temp;
  const std::string dir = (temp.path() / "signin").string();
  const std::string counter = (temp.path() / "counter").string();
  tamzo_test::write_file(counter, "0\n");
  const std::string program = TAMZO_LOCK_STRESS_CHILD;
  const std::string iterations = std::to_string(kIterations);

  std::vector<pid_t> children;
  for (int i = 0; i < kProcesses; ++i) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(dir.c_str()),
                               const_cast<char*>(counter.c_str()),
                               const_cast<char*>(iterations.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }
  EXPECT_EQ(tamzo_test::read_file(counter), std::to_string(kProcesses * kIterations) + "\n");
  EXPECT_FALSE(std::filesystem::exists(temp.path() / "signin" / "device.lock"));
}

// Sixteen processes meet a lock file left 60 s ago, all at once: each takes it over for stale
// or waits, and while one holds the lock no other does. Each holder counts the holders it
// sees when it takes the lock and again after holding it for 150 ms.
TEST(DeviceLockStress, SixteenProcessesMeetingAStaleLockHoldItOneAtATime) {
  constexpr int kProcesses = 16;
  constexpr int kTrials = 20;
  const std::string program = TAMZO_LOCK_HOLDER_CHILD;
  for (int trial = 0; trial < kTrials; ++trial) {
    tamzo_test::ScratchDir temp;
    const std::filesystem::path dir = temp.path() / "signin";
    std::filesystem::create_directory(dir);
    const std::filesystem::path lock_file = dir / "device.lock";
    tamzo_test::write_file(lock_file, "999\n");
    timespec then{};
    ::clock_gettime(CLOCK_REALTIME, &then);
    then.tv_sec -= 60;
    const timespec times[2] = {then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock_file.c_str(), times, 0), 0);
    const std::string counts = (temp.path() / "counts").string();
    tamzo_test::write_file(counts, std::string(3 * sizeof(std::int32_t), '\0'));

    // Every child waits for the end of its standard input: closing the pipe starts all.
    int start[2];
    ASSERT_EQ(::pipe2(start, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, start[0], 0);
    const std::string dir_text = dir.string();
    const std::string hold = "150";
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      std::vector<char*> argv = {
          const_cast<char*>(program.c_str()), const_cast<char*>(dir_text.c_str()),
          const_cast<char*>(counts.c_str()), const_cast<char*>(hold.c_str()), nullptr};
      pid_t pid = 0;
      ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
      children.push_back(pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
    }
    const std::string seen = tamzo_test::read_file(counts);
    ASSERT_EQ(seen.size(), 3 * sizeof(std::int32_t));
    std::int32_t values[3] = {};
    std::memcpy(values, seen.data(), sizeof values);
    EXPECT_EQ(values[1], 1) << "trial " << trial << ": most holders seen at once";
    EXPECT_EQ(values[2], kProcesses) << "trial " << trial << ": holds";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(left.empty()) << "trial " << trial << ": left " << left.front();
  }
}

TEST(DeviceLockStress, ThreadsOfOneProcessLoseNoIncrement) {
  constexpr int kThreads = 4;
  constexpr int kIterations = 25;
  tamzo_test::ScratchDir temp;
  const SigninDir dir{temp.path(), false};
  // Read and written apart, never incremented in one step: only the lock keeps them in turn.
  std::atomic<int> counter = 0;
  LockRenewer renewer;  // one for every thread, as in the application
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIterations; ++i) {
        while (true) {
          auto acquired = acquire_device_lock(dir, renewer);
          if (!acquired.ok()) {
            if (acquired.error().timed_out) continue;
            ADD_FAILURE() << acquired.error().text;
            return;
          }
          const int seen = counter.load(std::memory_order_relaxed);
          std::this_thread::yield();
          counter.store(seen + 1, std::memory_order_relaxed);
          release_device_lock(acquired.value());
          break;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter.load(), kThreads * kIterations);
}

}  // namespace
}  // namespace tamzo::signin

// Many processes and threads increment one counter under the device lock: none is lost.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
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

TEST(DeviceLockStress, ThreadsOfOneProcessLoseNoIncrement) {
  constexpr int kThreads = 4;
  constexpr int kIterations = 25;
  tamzo_test::ScratchDir temp;
  const SigninDir dir{temp.path(), false};
  // Read and written apart, never incremented in one step: only the lock keeps them in turn.
  std::atomic<int> counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kIterations; ++i) {
        while (true) {
          auto acquired = acquire_device_lock(dir);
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

// Threads for blocking work (network, keyring, child programs): made on demand, idle ones
// reused, reaped after a while idle. Past a soft cap on the number of threads, jobs queue.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace fw {

struct BlockingPoolLimits {
  std::size_t max_threads = 512;                   // at least 1
  std::chrono::milliseconds idle_timeout{10'000};  // from 1 ms to 1 hour
};

class BlockingPool {
 public:
  using Job = std::function<void()>;

  explicit BlockingPool(BlockingPoolLimits limits = {});
  // join().
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Hands `job` to an idle thread, else to a new one, else (at the cap, or when no thread
  // can be started) queues it for the next thread that is free. Never blocks on running
  // work. A job is destroyed on its thread right after it ran. The job is destroyed unrun,
  // here, once the pool is closed or when the pool has no thread at all and cannot start
  // one. Exceptions of a job are swallowed: wrap jobs that must report them (see
  // blocking_handle.h).
  void submit(Job job);

  // Stops taking jobs and destroys the queued ones unrun; running jobs go on.
  void close();
  // Closes, waits for the running jobs to end and joins every thread. Never from a pool
  // thread. A job that never returns holds this up: blocking work must end by itself.
  void join();

  std::size_t threads() const;
  std::size_t idle_threads() const;

 private:
  void start_thread_locked();
  void run(std::uint64_t id);

  BlockingPoolLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;       // a job was queued, or the pool closed
  std::condition_variable all_ended_;  // the last thread left
  std::deque<Job> queue_;
  std::map<std::uint64_t, std::thread> threads_;  // live threads by id
  std::vector<std::thread> ended_;                // left their loop, still to be joined
  std::uint64_t next_id_ = 0;
  std::size_t idle_ = 0;
  bool closed_ = false;
};

}  // namespace fw

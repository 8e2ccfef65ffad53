// A fixed set of threads that run queued tasks in order of arrival.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fw {

class TaskWorkers {
 public:
  using Task = std::function<void()>;

  // Starts `count` threads (at least one). Throws std::system_error only when not a single
  // thread could be started; fewer threads than asked are kept otherwise.
  explicit TaskWorkers(std::size_t count);
  // close(), then join().
  ~TaskWorkers();
  TaskWorkers(const TaskWorkers&) = delete;
  TaskWorkers& operator=(const TaskWorkers&) = delete;

  // Queues a task; never blocks on running work. A task that throws is reported on stderr as
  // one line "task panicked: ..." and the worker goes on. Every task is destroyed on its
  // worker right after it ran, thrown or not. Once closed (and for an empty task) nothing is
  // queued: the task is destroyed unrun, here, and false is returned.
  bool spawn(Task task);

  // Stops taking tasks; those already queued still run.
  void close();
  // Closes, lets the workers drain the queue and joins them. Never from a worker.
  void join();

  std::size_t size() const { return threads_.size(); }

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool closed_ = false;
  std::vector<std::thread> threads_;  // started by the constructor only
};

}  // namespace fw

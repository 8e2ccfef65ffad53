// The async runtime: a fixed set of worker threads for tasks, and a growing pool of
// threads for the blocking work that tasks hand off and wait for.
//
// Tasks are plain threads' work, no coroutines: a task waiting on a BlockingHandle holds
// its worker meanwhile. The blocking pool is separate and grows up to its soft cap, so
// workers that all wait on blocking jobs cannot starve those jobs.
//
// A task that throws is reported on stderr ("task panicked: ...") and its worker goes on.
// The runtime does not answer for the task: a task that owes an answer holds its answerer
// (for a command, its Responder) by value in its captures. The runtime destroys the task
// right after it ran, thrown or not, and destroys a task it refuses (after shutdown began)
// unrun; an answerer that rejects when dropped unanswered thus always gives an answer.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

#include "framework/runtime/blocking_handle.h"
#include "framework/runtime/blocking_pool.h"
#include "framework/runtime/task_workers.h"

namespace fw {

struct RuntimeOptions {
  std::size_t workers = 0;  // 0: the hardware's thread count, at least 2
  BlockingPoolLimits blocking;
};

class Runtime {
 public:
  explicit Runtime(std::size_t workers = 0);
  explicit Runtime(const RuntimeOptions& options);
  // Stops taking tasks, runs the tasks already queued (they may still use the blocking
  // pool), then cancels the blocking jobs still queued, waits for the running ones and
  // joins every thread. Tasks spawned once this began, and jobs spawned once the queued
  // tasks are done, are dropped unrun. Never from a thread of the runtime itself.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Queues a task onto a worker thread. Never blocks the caller.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool. The handle gives its value, or an error when it threw
  // or was dropped unrun.
  template <class F>
  BlockingHandle<std::invoke_result_t<F>> spawn_blocking(F job) {
    return submit_blocking(pool_, std::move(job));
  }

  std::size_t workers() const { return workers_.size(); }
  std::size_t blocking_threads() const { return pool_.threads(); }
  std::size_t idle_blocking_threads() const { return pool_.idle_threads(); }

 private:
  BlockingPool pool_;  // made before the workers and gone after them
  TaskWorkers workers_;
};

}  // namespace fw

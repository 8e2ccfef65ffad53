/*
 * Runs the task runtime, its workers and the blocking pool on real threads and checks counts and
 * outcomes rather than speed. Gates make jobs meet, so a test passes only when the required number
 * of them runs at the same time. Shared pointers serve as tokens whose use count tells whether a
 * task or job has let go of its captures. Gate waits and polling are bounded by one time limit, so
 * a deadlock there ends as a failed check.
 */
#include "framework/runtime/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fw {
namespace {

// A broken runtime fails a test after this long instead of hanging it.
constexpr auto kLimit = std::chrono::seconds(30);

// Opens once `count` parties have arrived.
class Gate {
 public:
  explicit Gate(std::size_t count) : left_(count) {}
  void arrive() {
    std::lock_guard lock(mutex_);
    // Extra arrivals must not wrap the unsigned count. With a gate of 4 and 64 arrivals, the last
    // 60 find 0, leave it there and pass straight through.
    if (left_ > 0 && --left_ == 0) opened_.notify_all();
  }
  bool wait() {
    std::unique_lock lock(mutex_);
    // The predicate lets a late caller through an open gate at once and ignores spurious wakeups;
    // false means that the limit ran out.
    return opened_.wait_for(lock, kLimit, [this] { return left_ == 0; });
  }
  bool arrive_and_wait() {
    arrive();
    return wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  std::size_t left_;
};

// Polls once a millisecond and looks at the condition before the clock, so one that already holds
// succeeds without sleeping.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Thread ids seen by work, from any thread.
class ThreadSet {
 public:
  void add() {
    std::lock_guard lock(mutex_);
    ids_.insert(std::this_thread::get_id());
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return ids_.size();
  }

 private:
  std::mutex mutex_;
  std::set<std::thread::id> ids_;
};

TEST(Runtime, WorkerCount) {
  const std::size_t hardware = std::thread::hardware_concurrency();
  struct Case {
    std::size_t asked;
    std::size_t expected;
  };
  // Asking for 0 means one worker per hardware thread but at least 2, which also covers
  // hardware_concurrency() returning 0 for unknown. An explicit 1 is taken as it is.
  const Case cases[] = {{0, hardware < 2 ? 2 : hardware}, {1, 1}, {3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("asked " + std::to_string(c.asked));
    Runtime runtime(c.asked);
    EXPECT_EQ(runtime.workers(), c.expected);
  }
}

TEST(Runtime, TasksRunInParallelOnEveryWorker) {
  struct Case {
    std::size_t workers;
    std::size_t tasks;
  };
  const Case cases[] = {{1, 1}, {2, 500}, {4, 10'000}, {16, 2'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.tasks) + " tasks");
    Runtime runtime(c.workers);
    // The first tasks meet: each holds its worker until all workers hold one.
    Gate meeting(c.workers);
    Gate done(c.tasks);
    std::atomic<std::size_t> ran{0};
    std::atomic<std::size_t> met{0};
    ThreadSet threads;
    for (std::size_t i = 0; i < c.tasks; ++i) {
      runtime.spawn([&, i] {
        threads.add();
        // Only the first tasks wait, as many as there are workers, so each case needs at least
        // that many tasks or the meeting never fills. With 4 workers, `met` reaches 4 only if
        // tasks 0 to 3 each hold a worker at the same moment.
        if (i < c.workers && meeting.arrive_and_wait()) ++met;
        ++ran;
        done.arrive();
      });
    }
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(ran.load(), c.tasks);
    EXPECT_EQ(met.load(), c.workers);
    EXPECT_EQ(threads.size(), c.workers);
  }
}

TEST(Runtime, TaskThatThrowsIsReportedAndItsWorkerGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> thrower;
    std::string report;
  };
  // A line break inside the exception text is reported as a space, so each report stays on one
  // line.
  const Case cases[] = {
      {"std exception", [] { throw std::runtime_error("boom"); }, "task panicked: boom\n"},
      {"other exception", [] { throw 7; }, "task panicked: unknown exception\n"},
      {"text of several lines", [] { throw std::logic_error("first\nsecond"); },
       "task panicked: first second\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::thread::id thrown_on;
    std::thread::id next_on;
    bool captures_released = false;
    bool next_ran = false;
    // The token is moved into the throwing task, which then holds the only strong reference;
    // `watch` expires when that task is destroyed.
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    testing::internal::CaptureStderr();
    {
      // With one worker the two tasks run one after the other, so plain variables are enough. The
      // end of this block finishes both tasks before the checks read them.
      Runtime runtime(1);
      runtime.spawn([&, token = std::move(token)] {
        thrown_on = std::this_thread::get_id();
        c.thrower();
      });
      runtime.spawn([&] {
        next_on = std::this_thread::get_id();
        captures_released = watch.expired();
        next_ran = true;
      });
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.report);
    EXPECT_TRUE(next_ran);
    EXPECT_EQ(next_on, thrown_on);  // the same worker, not a replacement
    EXPECT_TRUE(captures_released);
  }
}

// Gives jobs without a value, which yield base::Unit, a text of their own, since std::to_string
// takes neither that nor a std::string.
template <class T>
std::string show(const T& value) {
  if constexpr (std::is_same_v<T, base::Unit>) {
    return "unit";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else {
    return std::to_string(value);
  }
}

// Brings results of any value type to one type so that a single table can compare them; a failure
// is passed on unchanged.
template <class T>
base::Result<std::string> as_text(base::Result<T> result) {
  if (!result) return result.failure();
  return show(*result);
}

TEST(Runtime, BlockingJobOutcome) {
  using Text = base::Result<std::string>;
  struct Case {
    const char* name;
    std::function<Text(Runtime&)> run;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"value", [](Runtime& rt) { return as_text(rt.spawn_blocking([] { return 42; }).wait()); },
       true, "42"},
      {"no value", [](Runtime& rt) { return as_text(rt.spawn_blocking([] {}).wait()); }, true,
       "unit"},
      {"move-only capture and value",
       [](Runtime& rt) {
         // The lambda is mutable because moving `p` out changes the closure. Neither the job nor
         // its value can be copied, so the whole path has to move them.
         auto handle =
             rt.spawn_blocking([p = std::make_unique<int>(7)]() mutable { return std::move(p); });
         auto result = handle.wait();
         if (!result) return Text(result.failure());
         // The first star opens the result, the second the unique_ptr inside it.
         return Text(show(**result));
       },
       true, "7"},
      {"std exception",
       [](Runtime& rt) {
         return as_text(
             rt.spawn_blocking([]() -> int { throw std::runtime_error("disk on fire"); }).wait());
       },
       false, "blocking job panicked: disk on fire"},
      {"other exception",
       [](Runtime& rt) { return as_text(rt.spawn_blocking([] { throw 5; }).wait()); }, false,
       "blocking job panicked: unknown exception"},
      {"waited twice",
       [](Runtime& rt) {
         // The first wait takes the result away, so the second has to report an error at once
         // instead of blocking.
         auto handle = rt.spawn_blocking([] { return 1; });
         (void)handle.wait();
         return as_text(handle.wait());
       },
       false, "blocking job has no result to wait for"},
      {"empty handle", [](Runtime&) { return as_text(BlockingHandle<int>().wait()); }, false,
       "blocking job has no result to wait for"},
      {"captures released before the caller wakes",
       [](Runtime& rt) {
         auto token = std::make_shared<int>(0);
         auto result = rt.spawn_blocking([token] { return *token; }).wait();
         // A count of 1 right after the wait means that the job's copy of the token was destroyed
         // before the waiter woke.
         return Text(result && token.use_count() == 1 ? "released" : "held");
       },
       true, "released"},
      {"waited on by a task",
       [](Runtime& rt) {
         // Shared with the task, so the promise stays alive even if this function gives up at the
         // limit before the task has answered.
         auto answer = std::make_shared<std::promise<Text>>();
         auto future = answer->get_future();
         rt.spawn([&rt, answer] {
           answer->set_value(as_text(rt.spawn_blocking([] { return std::string("done"); }).wait()));
         });
         if (future.wait_for(kLimit) != std::future_status::ready) {
           return Text(base::Error{"task did not answer"});
         }
         return future.get();
       },
       true, "done"},
      {"job waiting on a job",
       [](Runtime& rt) {
         return as_text(rt.spawn_blocking([&rt] {
                            auto inner = rt.spawn_blocking([] { return 3; }).wait();
                            // The outer job keeps its pool thread while the inner one needs
                            // another: 3 * 2 gives 6, and -1 would mark a failed inner job.
                            return inner ? *inner * 2 : -1;
                          }).wait());
       },
       true, "6"},
  };
  // All cases share this runtime, so the later ones also show that it still works after jobs that
  // threw.
  Runtime runtime(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text result = c.run(runtime);
    EXPECT_EQ(result.ok(), c.ok) << (result ? *result : result.error());
    EXPECT_EQ(result ? *result : result.error(), c.text);
  }
}

TEST(Runtime, WorkersAllWaitingOnBlockingJobsStillProgress) {
  struct Case {
    std::size_t workers;
    std::size_t jobs;
    bool from_tasks;  // else every job is spawned before any task waits on it
  };
  // The jobs meet: each holds its pool thread until all jobs of the meeting (every job, or
  // when the tasks spawn them, one per worker) run at once, while every worker is held by a
  // task waiting on one of them.
  const Case cases[] = {
      {1, 8, false}, {4, 64, false}, {2, 300, false}, {4, 64, true}, {16, 64, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.jobs) + " jobs" +
                 (c.from_tasks ? " spawned by tasks" : ""));
    Runtime runtime(c.workers);
    // With jobs spawned up front the gate needs all of them, so the case of 2 workers and 300 jobs
    // needs 300 pool threads at once. When the tasks spawn them, no more jobs than workers can be
    // open at a time, and a larger gate would never fill.
    Gate meeting(c.from_tasks ? c.workers : c.jobs);
    Gate done(c.jobs);
    std::atomic<std::size_t> completed{0};
    auto job = [&] { return meeting.arrive_and_wait(); };
    for (std::size_t i = 0; i < c.jobs; ++i) {
      // Stays null when the task is to spawn its own job, which is how the task tells the two
      // modes apart.
      std::shared_ptr<BlockingHandle<bool>> early;
      if (!c.from_tasks)
        early = std::make_shared<BlockingHandle<bool>>(runtime.spawn_blocking(job));
      runtime.spawn([&, early] {
        auto met = early ? early->wait() : runtime.spawn_blocking(job).wait();
        if (met && *met) ++completed;
        done.arrive();
      });
    }
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(completed.load(), c.jobs);
  }
}

TEST(Runtime, DestructionRunsQueuedTasksAndReleasesEverything) {
  struct Case {
    std::size_t workers;
    std::size_t tasks;
    bool blocking;  // each task also waits on a blocking job
  };
  const Case cases[] = {{1, 5'000, false}, {4, 5'000, false}, {2, 500, true}, {8, 2'000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.workers) + " workers, " + std::to_string(c.tasks) +
                 (c.blocking ? " tasks with blocking jobs" : " tasks"));
    // The counters and the token are declared outside the runtime's block, because tasks still use
    // them while the runtime is being destroyed.
    std::atomic<std::size_t> ran{0};
    std::atomic<std::size_t> jobs_ok{0};
    auto token = std::make_shared<int>(0);
    {
      Runtime runtime(c.workers);
      for (std::size_t i = 0; i < c.tasks; ++i) {
        runtime.spawn([&, token] {
          ++ran;
          // Tasks still queued at destruction come through here as well, and the count below
          // expects each job to succeed, so the pool has to keep accepting jobs until the workers
          // are done.
          if (c.blocking && runtime.spawn_blocking([token] { return 1; }).wait()) ++jobs_ok;
          // Spawned while the runtime may be shutting down: runs or is dropped, never leaks.
          runtime.spawn([token] {});
        });
      }
    }
    EXPECT_EQ(ran.load(), c.tasks);
    EXPECT_EQ(jobs_ok.load(), c.blocking ? c.tasks : 0);
    // Only the local token is left: no closure of a task, a job or a late spawn survives the
    // runtime.
    EXPECT_EQ(token.use_count(), 1);
  }
}

TEST(BlockingPool, ThreadsStayWithinTheCap) {
  const std::size_t caps[] = {1, 2, 5};
  for (std::size_t cap : caps) {
    SCOPED_TRACE("cap " + std::to_string(cap));
    BlockingPool pool({cap, std::chrono::milliseconds(10'000)});
    // The first `cap` jobs run at once, so the pool does reach its cap.
    Gate meeting(cap);
    std::atomic<std::size_t> running{0};
    std::atomic<std::size_t> most{0};
    std::atomic<std::size_t> most_threads{0};
    std::vector<BlockingHandle<bool>> handles;
    const std::size_t jobs = cap * 10;
    for (std::size_t i = 0; i < jobs; ++i) {
      handles.push_back(submit_blocking(pool, [&, i] {
        const std::size_t now = ++running;
        std::size_t seen = most.load();
        // Raises the recorded maximum without a lock. A failed exchange reloads `seen`, so the
        // loop ends once the stored value is at least `now`; with 2 stored and 3 running it writes
        // 3.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        const std::size_t threads = pool.threads();
        seen = most_threads.load();
        while (threads > seen && !most_threads.compare_exchange_weak(seen, threads)) {
        }
        // Jobs past the first `cap` skip the meeting; the first ones hold every allowed thread
        // until all of them have arrived.
        const bool met = i >= cap || meeting.arrive_and_wait();
        --running;
        return met;
      }));
    }
    std::size_t completed = 0;
    for (auto& handle : handles) {
      auto result = handle.wait();
      if (result && *result) ++completed;
    }
    EXPECT_EQ(completed, jobs);
    // Equality checks both sides: the limit is reached and never passed.
    EXPECT_EQ(most.load(), cap);
    EXPECT_LE(most_threads.load(), cap);
  }
}

TEST(BlockingPool, IdleThreadIsReused) {
  BlockingPool pool;
  auto first = submit_blocking(pool, [] { return std::this_thread::get_id(); }).wait();
  ASSERT_TRUE(first);
  // The result can arrive before the thread counts as idle, and a job submitted in that gap could
  // start a second thread.
  ASSERT_TRUE(eventually([&] { return pool.idle_threads() == 1; }));
  auto second = submit_blocking(pool, [] { return std::this_thread::get_id(); }).wait();
  ASSERT_TRUE(second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(pool.threads(), 1u);
}

TEST(BlockingPool, IdleThreadsAreReaped) {
  BlockingPool pool({512, std::chrono::milliseconds(20)});
  // The second round starts from zero threads and shows that the pool grows again after shrinking
  // completely.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Three jobs that wait for each other force three threads, so there is more than one to reap.
    Gate round_meeting(3);
    std::vector<BlockingHandle<bool>> handles;
    for (int i = 0; i < 3; ++i) {
      handles.push_back(submit_blocking(pool, [&] { return round_meeting.arrive_and_wait(); }));
    }
    for (auto& handle : handles) {
      auto met = handle.wait();
      EXPECT_TRUE(met && *met);
    }
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
  }
}

TEST(BlockingPool, CloseCancelsQueuedJobsAndRefusesNewOnes) {
  BlockingPool pool({1, std::chrono::milliseconds(10'000)});
  Gate started(1);
  Gate release(1);
  auto token = std::make_shared<int>(0);
  auto running = submit_blocking(pool, [&] {
    started.arrive();
    return release.wait();
  });
  // The first job has to be running before close(), or it would be cancelled like the queued one.
  ASSERT_TRUE(started.wait());
  auto queued = submit_blocking(pool, [token] { return true; });  // behind the cap
  pool.close();
  auto late = submit_blocking(pool, [token] { return true; });
  for (auto* handle : {&queued, &late}) {
    auto result = handle->wait();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "blocking job was cancelled");
  }
  EXPECT_EQ(token.use_count(), 1);  // dropped jobs released what they held
  // Has to come before the wait below, since the running job holds out for this gate.
  release.arrive();
  auto result = running.wait();
  EXPECT_TRUE(result && *result);  // a running job finishes
  pool.join();
  EXPECT_EQ(pool.threads(), 0u);
}

TEST(TaskWorkers, ClosedWorkersDropTasksUnrun) {
  TaskWorkers workers(2);
  workers.close();
  auto token = std::make_shared<int>(0);
  bool ran = false;
  // A refused task is destroyed, not kept, so the token is back to one owner right after the call.
  EXPECT_FALSE(workers.spawn([&ran, token] { ran = true; }));
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_FALSE(workers.spawn(nullptr));
  workers.join();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace fw

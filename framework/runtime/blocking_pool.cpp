#include "framework/runtime/blocking_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace fw {
namespace {

BlockingPoolLimits checked(BlockingPoolLimits limits) {
  using std::chrono::milliseconds;
  limits.max_threads = std::max<std::size_t>(limits.max_threads, 1);
  // The upper bound keeps the deadline of an idle wait far from the clock's overflow.
  limits.idle_timeout = std::clamp(limits.idle_timeout, milliseconds(1), milliseconds(3'600'000));
  return limits;
}

void join_all(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

BlockingPool::BlockingPool(BlockingPoolLimits limits) : limits_(checked(limits)) {}

BlockingPool::~BlockingPool() { join(); }

void BlockingPool::submit(Job job) {
  if (!job) return;
  Job dropped;  // destroyed after the lock is released: its captures may do anything
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(ended_);
    if (closed_) {
      dropped = std::move(job);
    } else {
      queue_.push_back(std::move(job));
      // Every idle thread takes one queued job; start a thread for the rest.
      if (queue_.size() > idle_ && threads_.size() < limits_.max_threads) start_thread_locked();
      if (threads_.empty()) {
        dropped = std::move(queue_.back());
        queue_.pop_back();
      } else if (idle_ > 0) {
        wake_.notify_one();
      }
    }
  }
  join_all(ended);
}

void BlockingPool::close() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
    wake_.notify_all();
  }
}

void BlockingPool::join() {
  close();
  std::vector<std::thread> ended;
  {
    std::unique_lock lock(mutex_);
    all_ended_.wait(lock, [this] { return threads_.empty(); });
    ended.swap(ended_);
  }
  join_all(ended);
}

std::size_t BlockingPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

std::size_t BlockingPool::idle_threads() const {
  std::lock_guard lock(mutex_);
  return idle_;
}

void BlockingPool::start_thread_locked() {
  const std::uint64_t id = next_id_++;
  auto [slot, inserted] = threads_.try_emplace(id);
  try {
    // The new thread waits for the lock we hold, so its slot is filled before it looks.
    slot->second = std::thread([this, id] { run(id); });
  } catch (const std::system_error&) {
    threads_.erase(slot);  // the queued job waits for a thread that is free
  }
}

void BlockingPool::run(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !closed_) {
      ++idle_;
      const bool woken =
          wake_.wait_for(lock, limits_.idle_timeout, [this] { return !queue_.empty() || closed_; });
      --idle_;
      if (!woken) break;  // idle for too long
    }
    if (queue_.empty()) break;  // closed
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      job();
    } catch (...) {  // the thread outlives a job that throws
    }
    job = nullptr;  // the job's captures go before the thread looks for more work
    lock.lock();
  }
  auto self = threads_.find(id);
  ended_.push_back(std::move(self->second));
  threads_.erase(self);
  if (threads_.empty()) all_ended_.notify_all();
}

}  // namespace fw

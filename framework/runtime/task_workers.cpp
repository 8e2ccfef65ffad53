#include "framework/runtime/task_workers.h"

#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "framework/runtime/panic.h"

namespace fw {
namespace {

// One line, written with one call so that reports of parallel workers do not interleave.
void report_panic(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  std::fprintf(stderr, "task panicked: %s\n", text.c_str());
}

}  // namespace

TaskWorkers::TaskWorkers(std::size_t count) {
  if (count == 0) count = 1;
  threads_.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) throw;
      break;
    }
  }
}

TaskWorkers::~TaskWorkers() { join(); }

bool TaskWorkers::spawn(Task task) {
  if (!task) return false;
  Task dropped;  // destroyed after the lock is released: its captures may do anything
  {
    std::lock_guard lock(mutex_);
    if (closed_) {
      dropped = std::move(task);
    } else {
      queue_.push_back(std::move(task));
      wake_.notify_one();
      return true;
    }
  }
  return false;
}

void TaskWorkers::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  wake_.notify_all();
}

void TaskWorkers::join() {
  close();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void TaskWorkers::run() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || closed_; });
      if (queue_.empty()) return;  // closed and drained
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      task();
    } catch (...) {
      try {
        report_panic(current_exception_text());
      } catch (...) {  // out of memory while reporting: the worker still goes on
      }
    }
    // The task's captures (a responder, for one) go now, so that whoever waits on them
    // learns at once that the task has ended.
    task = nullptr;
  }
}

}  // namespace fw

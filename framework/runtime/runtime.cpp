#include "framework/runtime/runtime.h"

#include <algorithm>
#include <thread>

namespace fw {
namespace {

std::size_t worker_count(std::size_t asked) {
  if (asked != 0) return asked;
  return std::max<std::size_t>(std::thread::hardware_concurrency(), 2);
}

}  // namespace

Runtime::Runtime(std::size_t workers) : Runtime(RuntimeOptions{workers, {}}) {}

Runtime::Runtime(const RuntimeOptions& options)
    : pool_(options.blocking), workers_(worker_count(options.workers)) {}

Runtime::~Runtime() {
  workers_.join();
  pool_.join();
}

void Runtime::spawn(std::function<void()> task) { workers_.spawn(std::move(task)); }

}  // namespace fw

// The caller's side of a blocking job: wait for its value, or learn why it did not complete.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "framework/runtime/blocking_pool.h"
#include "framework/runtime/panic.h"

namespace fw {

template <class T>
class BlockingHandle {
 public:
  using Value = std::conditional_t<std::is_void_v<T>, base::Unit, T>;

  BlockingHandle() = default;
  explicit BlockingHandle(std::future<base::Result<Value>> future) : future_(std::move(future)) {}

  // Waits for the job. Its value, or an error when it did not complete: "blocking job
  // panicked: <what>" when it threw, "blocking job was cancelled" when it was dropped unrun
  // (the runtime shut down first). The value is handed over once; a second wait, or a wait
  // on an empty handle, is an error too.
  base::Result<Value> wait() {
    if (!future_.valid()) return base::Error{"blocking job has no result to wait for"};
    try {
      return future_.get();
    } catch (const std::future_error&) {
      return base::Error{"blocking job was cancelled"};
    }
  }

  // True until wait() has handed the outcome over.
  bool valid() const { return future_.valid(); }

 private:
  std::future<base::Result<Value>> future_;
};

namespace detail {

// A job and the promise of its outcome. Dropped unrun, it breaks the promise.
template <class F>
struct BlockingJob {
  using R = std::invoke_result_t<F>;
  using Value = typename BlockingHandle<R>::Value;

  explicit BlockingJob(F f) : job(std::move(f)) {}

  void run() {
    std::optional<base::Result<Value>> outcome;
    try {
      if constexpr (std::is_void_v<R>) {
        std::invoke(std::move(*job));
        outcome.emplace(base::Unit{});
      } else {
        outcome.emplace(std::invoke(std::move(*job)));
      }
    } catch (...) {
      outcome.emplace(base::Error{"blocking job panicked: " + current_exception_text()});
    }
    job.reset();  // the job's captures go before the caller wakes
    promise.set_value(std::move(*outcome));
  }

  std::optional<F> job;
  std::promise<base::Result<Value>> promise;
};

}  // namespace detail

// Runs `job` on `pool`; see BlockingHandle::wait for what the caller gets.
template <class F>
BlockingHandle<std::invoke_result_t<F>> submit_blocking(BlockingPool& pool, F job) {
  using R = std::invoke_result_t<F>;
  static_assert(!std::is_reference_v<R>, "a blocking job returns a value, not a reference");
  static_assert(std::is_move_constructible_v<F>, "a blocking job must be movable");
  auto packaged = std::make_shared<detail::BlockingJob<F>>(std::move(job));
  BlockingHandle<R> handle(packaged->promise.get_future());
  pool.submit([packaged = std::move(packaged)] { packaged->run(); });
  return handle;
}

}  // namespace fw

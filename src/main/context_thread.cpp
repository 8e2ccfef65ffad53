#include "src/main/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace tamzo {
namespace {

struct Job {
  const std::function<ApplicationContext()>* builder;
  std::optional<base::Result<ApplicationContext>> result;
};

void* run_job(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->result.emplace((*job->builder)());
  } catch (const std::exception& e) {
    job->result.emplace(base::Error{e.what()});
  } catch (...) {
    job->result.emplace(base::Error{"unknown failure"});
  }
  return nullptr;
}

[[noreturn]] void abort_no_thread() {
  std::fputs("unable to create thread with 8MiB stack\n", stderr);
  std::abort();
}

}  // namespace

base::Result<ApplicationContext> build_context_on_thread(
    const std::function<ApplicationContext()>& builder, const std::function<void()>& meanwhile) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) abort_no_thread();
  if (pthread_attr_setstacksize(&attributes, kContextThreadStack) != 0) abort_no_thread();
  Job job{&builder, std::nullopt};
  pthread_t thread;
  int started = pthread_create(&thread, &attributes, run_job, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) abort_no_thread();
  if (meanwhile) {
    try {
      meanwhile();
    } catch (...) {
      pthread_join(thread, nullptr);  // the thread uses `job` until it ends
      throw;
    }
  }
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

ApplicationContext build_context_or_exit(const std::function<ApplicationContext()>& builder,
                                         const std::function<void()>& meanwhile) {
  auto context = build_context_on_thread(builder, meanwhile);
  if (!context) {
    std::fprintf(stderr, "the generated application context failed during its creation: %s\n",
                 context.error().c_str());
    std::exit(101);
  }
  return std::move(context.value());
}

}  // namespace tamzo

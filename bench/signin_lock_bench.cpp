// Uncontended device lock: one acquire and release (file create, holder thread, removal).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "shared-signin/device_lock.h"

namespace {

void BM_DeviceLockAcquireRelease(benchmark::State& state) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tamzo-signin-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  const tamzo::signin::SigninDir dir{pattern, false};
  for (auto _ : state) {
    auto acquired = tamzo::signin::acquire_device_lock(dir);
    if (!acquired.ok()) {
      state.SkipWithError("the lock was not taken");
      break;
    }
    tamzo::signin::release_device_lock(acquired.value());
  }
  state.SetItemsProcessed(state.iterations());
  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
}
BENCHMARK(BM_DeviceLockAcquireRelease);

}  // namespace

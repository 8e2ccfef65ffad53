// Test program: waits until its standard input ends, then takes the device lock in DIR
// (again after a wait that ran out), holds it for HOLD_MS milliseconds and gives it back.
// While holding, it counts the holders it sees in COUNTS_FILE: three 32-bit integers shared by
// all such programs (the holders now, the most ever seen at once, the holds so far). Exits 0,
// or 2 on a lock error other than a wait that ran out.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "shared-signin/device_lock.h"
#include "tests/shared-signin/lock_until_taken.h"

namespace {

void note_seen(std::atomic_ref<std::int32_t> most, std::int32_t seen) {
  std::int32_t known = most.load();
  while (seen > known && !most.compare_exchange_weak(known, seen)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: lock_holder_child DIR COUNTS_FILE HOLD_MS\n";
    return 2;
  }
  const tamzo::signin::SigninDir dir{argv[1], false};
  const std::chrono::milliseconds hold{std::atoi(argv[3])};
  const int counts_fd = ::open(argv[2], O_RDWR | O_CLOEXEC);
  void* mapped = counts_fd < 0 ? MAP_FAILED
                               : ::mmap(nullptr, 3 * sizeof(std::int32_t), PROT_READ | PROT_WRITE,
                                        MAP_SHARED, counts_fd, 0);
  if (mapped == MAP_FAILED) {
    std::cerr << "cannot map " << argv[2] << "\n";
    return 2;
  }
  auto* counts = static_cast<std::int32_t*>(mapped);
  std::atomic_ref<std::int32_t> holders(counts[0]);
  std::atomic_ref<std::int32_t> most(counts[1]);
  std::atomic_ref<std::int32_t> holds(counts[2]);

  char ignored = 0;
  while (::read(0, &ignored, 1) > 0) {
  }
  tamzo::signin::LockRenewer renewer;
  auto lock = tamzo_test::lock_until_taken(dir, renewer);
  if (!lock) return 2;
  note_seen(most, holders.fetch_add(1) + 1);
  holds.fetch_add(1);
  std::this_thread::sleep_for(hold);
  note_seen(most, holders.load());
  holders.fetch_sub(1);
  tamzo::signin::release_device_lock(*lock);
  return 0;
}

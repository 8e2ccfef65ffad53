// For the lock test programs: takes the device lock in `dir`, trying again after every wait
// that ran out. Empty after a lock error other than that, which is printed.
#pragma once

#include <iostream>
#include <optional>

#include "shared-signin/device_lock.h"

namespace tamzo_test {

inline std::optional<tamzo::signin::DeviceLock> lock_until_taken(
    const tamzo::signin::SigninDir& dir, tamzo::signin::LockRenewer& renewer) {
  while (true) {
    auto acquired = tamzo::signin::acquire_device_lock(dir, renewer);
    if (acquired.ok()) return std::move(acquired.value());
    if (acquired.error().timed_out) continue;
    std::cerr << "lock error: " << acquired.error().text << "\n";
    return std::nullopt;
  }
}

}  // namespace tamzo_test

// The two download slots: one chunked download each, behind its own lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

namespace tamzo {

struct DownloadSlot {
  std::optional<std::filesystem::path> path;  // absent: no download in progress
  std::uint64_t total = 0;                    // announced size; 0 is unknown
  std::uint64_t received = 0;
};

// A slot with its lock. A holder that fails while holding the lock poisons it (see
// slot_guard.h, the only way to reach `slot`).
struct LockedSlot {
  std::mutex mutex;
  bool poisoned = false;  // guarded by `mutex`
  DownloadSlot slot;      // guarded by `mutex`
};

// Distinct types, so that each command names the slot it uses.
struct UpdateSlot : LockedSlot {};
struct CatalogueSlot : LockedSlot {};

}  // namespace tamzo

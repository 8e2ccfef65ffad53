// Test helpers: a private temporary directory (TMPDIR points there while a test runs) and
// short ways to look at download files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "src/update/download_slot.h"
#include "src/update/slot_guard.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace tamzo_test {

class DownloadTest : public ::testing::Test {
 protected:
  const std::filesystem::path& tmp() const { return tmp_; }
  std::filesystem::path update_dir() const { return tmp_ / "tamzo-update"; }
  std::filesystem::path catalogue_dir() const { return tmp_ / "tamzo-tirvan"; }
  const ScratchDir& scratch() const { return scratch_; }

 private:
  ScratchDir scratch_;
  std::filesystem::path tmp_ = scratch_.folder("temp dir");  // a space, as in many user names
  ScopedEnv tmpdir_{"TMPDIR", tmp_.string()};
};

// A copy of a slot's record, taken under its lock.
inline tamzo::DownloadSlot snapshot(tamzo::LockedSlot& slot) {
  auto guard = tamzo::SlotGuard::lock(slot);
  if (!guard) return {};
  return guard->slot();
}

inline void arm(tamzo::LockedSlot& slot, std::optional<std::filesystem::path> path,
                std::uint64_t total, std::uint64_t received) {
  std::lock_guard lock(slot.mutex);
  slot.slot = tamzo::DownloadSlot{std::move(path), total, received};
}

// Poisons the slot the way a failing holder does.
inline void poison(tamzo::LockedSlot& slot) {
  try {
    auto guard = tamzo::SlotGuard::lock(slot);
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
}

// Standard base64 with padding.
inline std::string base64_of(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : bytes) {
    bits = (bits << 8 | c) & 0xffff;
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[(bits >> count) & 63];
    }
  }
  if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

inline mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

inline bool is_link(const std::filesystem::path& path) {
  return std::filesystem::is_symlink(std::filesystem::symlink_status(path));
}

}  // namespace tamzo_test

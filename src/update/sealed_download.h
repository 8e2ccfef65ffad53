// Sealing a finished download before its signature check, so that the file that is checked
// is the file that runs: the file is moved (a rename in the same folder tree) into a fresh
// private subfolder of its download folder, keeping its name. Begin and chunk never write
// there (a cleaned name never starts with '.'), so the page cannot change it any more, and
// a new download of the same name gets a new file.
//
// Use: seal_download, then check the sealed file's size and signature, confirm_sealed just
// before it starts, and afterwards remove_sealed (a catalogue run) or restore_sealed (an
// update whose checks or start failed, which leaves the download as it was).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/unique_fd.h"
#include "src/update/download_slot.h"

namespace tamzo {

struct SealedDownload {
  std::filesystem::path path;      // the sealed file: FOLDER/.sealed-HEX/NAME
  std::filesystem::path original;  // where the slot had it: FOLDER/NAME
  std::uint64_t total = 0;         // the slot's counters when it was sealed
  std::uint64_t received = 0;
  std::uint64_t size = 0;           // the sealed file's size
  platform::UniqueFd download_dir;  // FOLDER
  platform::UniqueFd sealed_dir;    // FOLDER/.sealed-HEX, mode 0700
  platform::UniqueFd file;          // the sealed file, read-only; mode 0700 (it may run itself)
};

struct SealOptions {
  // Disarm the slot as soon as it is found armed (whatever happens next), keeping total and
  // received; otherwise the slot is left as it is.
  bool take_path = false;
  // The answer when the slot's file is missing, is not a regular file or cannot be read.
  std::string_view unreadable = "incomplete download";
};

// Under the slot's lock: "state poisoned", "no download in progress", `unreadable` (also
// when the download folder is gone or refused), or the system's error text when the sealed
// subfolder cannot be made.
base::Result<SealedDownload> seal_download(LockedSlot& slot, const SealOptions& options = {});

// Succeeds while the sealed path still names the opened file.
base::Status confirm_sealed(const SealedDownload& sealed);

// Deletes the sealed file and its subfolder; failures are ignored.
void remove_sealed(const SealedDownload& sealed);

// Moves the sealed file back to its original path and removes the subfolder. When that path
// is taken meanwhile, or the move fails, the sealed file stays where it is.
void restore_sealed(const SealedDownload& sealed);

// Clears the slot's path when the slot still holds the download as it was sealed (path and
// both counters), as after a started update installer. A poisoned slot is left alone.
void disarm_if_unchanged(LockedSlot& slot, const SealedDownload& sealed);

}  // namespace tamzo

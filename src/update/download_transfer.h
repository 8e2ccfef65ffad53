// Begin, chunk and cancel of a chunked download, for either slot.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "src/update/download_slot.h"

namespace tamzo {

inline constexpr const char* kNoDownload = "no download in progress";

struct ChunkCount {
  std::uint64_t received = 0;
  std::uint64_t total = 0;
};

// Cleans `filename`, creates the download folder `folder_name` in the temporary directory
// and an empty file of that name in it (truncating one that is there), then arms the slot
// with it: total as given (0 when absent), received 0. Answers the file's path.
base::Result<std::filesystem::path> begin_download(LockedSlot& slot, std::string_view folder_name,
                                                   std::string_view filename,
                                                   std::optional<std::uint64_t> total);

// Decodes `data` and appends it to the armed slot's file, which must exist. Received grows
// only when every byte was written and the file closed without error.
base::Result<ChunkCount> append_chunk(LockedSlot& slot, std::string_view data);

// Disarms the slot, deletes its file (ignoring failures) and zeroes both counters.
base::Status cancel_download(LockedSlot& slot);

}  // namespace tamzo

// The self-update download and installer start, and the catalogue download.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/app.h"
#include "platform/process.h"
#include "src/main/command_result.h"
#include "src/update/download_slot.h"

namespace tamzo {

// Inline commands.
CommandResult tamzo_update_begin(UpdateSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total);
CommandResult tamzo_update_chunk(const fw::App& app, UpdateSlot& slot, std::string_view data);
CommandResult tamzo_update_install(const fw::App& app, UpdateSlot& slot,
                                   platform::ProcessStarter& processes);

CommandResult tamzo_tirvan_begin(CatalogueSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total);
CommandResult tamzo_tirvan_chunk(CatalogueSlot& slot, std::string_view data);
CommandResult tamzo_tirvan_cancel(CatalogueSlot& slot);

}  // namespace tamzo

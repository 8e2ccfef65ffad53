// Installing a downloaded catalogue program.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"
#include "src/main/command_result.h"
#include "src/update/download_slot.h"

namespace tamzo {

// The blocking work of tamzo_tirvan_install; runs on the runtime's blocking pool.
CommandResult tamzo_tirvan_install(CatalogueSlot& slot, const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes);

}  // namespace tamzo

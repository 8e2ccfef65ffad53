// The self-update download and installer start, and the catalogue download.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/app.h"
#include "platform/process.h"
#include "src/command/command_result.h"
#include "src/update/download_slot.h"
#include "src/update/update_installer.h"

namespace tamzo {

// Inline commands. Paths are answered as text by path_text (invalid UTF-8 as U+FFFD).
CommandResult tamzo_update_begin(UpdateSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total);
// Answers received; then emits "tamzo://update-progress" (errors of the emit are dropped).
CommandResult tamzo_update_chunk(const fw::App& app, UpdateSlot& slot, std::string_view data);
// Answers the started installer's path, then ends the program 0.9 s later. Signatures are
// checked by platform::verify_code_signature with build_code_signature_policy().
CommandResult tamzo_update_install(const fw::App& app, UpdateSlot& slot,
                                   platform::ProcessStarter& processes);
CommandResult tamzo_update_install(const fw::App& app, UpdateSlot& slot,
                                   platform::ProcessStarter& processes,
                                   const SignatureCheck& verify);

CommandResult tamzo_tirvan_begin(CatalogueSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total);
CommandResult tamzo_tirvan_chunk(CatalogueSlot& slot, std::string_view data);
// Answers null.
CommandResult tamzo_tirvan_cancel(CatalogueSlot& slot);

}  // namespace tamzo

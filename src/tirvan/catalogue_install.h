// Installing a downloaded catalogue program: tamzo_tirvan_install.
#pragma once

#include <optional>
#include <string>

#include "platform/code_signature.h"
#include "platform/process.h"
#include "src/command/command_result.h"
#include "src/update/download_slot.h"
#include "src/update/sealed_download.h"

namespace tamzo {

// Takes the download out of the slot (from then on the slot is not armed; its counters stay),
// seals it (sealed_download.h) and checks that it is complete: not empty, `received` bytes,
// and `total` 0 or `received`. An incomplete file is deleted. Errors: "state poisoned",
// "no download in progress", "incomplete download" (also for a file that is missing or not a
// regular file), or the system's text when the download folder is refused.
base::Result<SealedDownload> take_catalogue_download(CatalogueSlot& slot);

// The blocking job on a sealed download: verifies its signature (a file that fails is deleted
// and the verifier's text answered), runs catalogue_installer_command on it and waits, then
// deletes it and answers {"exit": code}. When the installer cannot be started or waited for,
// the system's error text is answered and the file goes back to where it was downloaded.
// `kind` does not matter: the file name decides how the installer runs.
CommandResult run_tirvan_installer(const SealedDownload& sealed,
                                   const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes,
                                   const platform::CodeSignaturePolicy& policy);

// take_catalogue_download, then run_tirvan_installer, on the calling thread (the runtime's
// blocking pool).
CommandResult tamzo_tirvan_install(CatalogueSlot& slot, const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes,
                                   const platform::CodeSignaturePolicy& policy);
// The same with the build settings' signature policy.
CommandResult tamzo_tirvan_install(CatalogueSlot& slot, const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes);

}  // namespace tamzo

#include "src/tirvan/catalogue_install.h"

#include "src/tirvan/installer_command.h"
#include "src/update/signature_policy.h"

namespace tamzo {

base::Result<SealedDownload> take_catalogue_download(CatalogueSlot& slot) {
  auto sealed =
      seal_download(slot, SealOptions{.take_path = true, .unreadable = "incomplete download"});
  if (!sealed) return sealed.failure();
  const SealedDownload& file = sealed.value();
  if (file.size == 0 || file.size != file.received ||
      (file.total != 0 && file.total != file.received)) {
    remove_sealed(file);
    return base::Error{"incomplete download"};
  }
  return sealed;
}

CommandResult run_tirvan_installer(const SealedDownload& sealed,
                                   const std::optional<std::string>& /*kind*/,
                                   platform::ProcessStarter& processes,
                                   const platform::CodeSignaturePolicy& policy) {
  auto checked = platform::verify_code_signature(sealed.path, policy);
  if (checked) checked = confirm_sealed(sealed);
  if (!checked) {
    remove_sealed(sealed);
    return checked.failure();
  }
  auto exit_code = processes.run_wait(catalogue_installer_command(sealed.path));
  if (!exit_code) {
    restore_sealed(sealed);
    return exit_code.failure();
  }
  remove_sealed(sealed);
  return nlohmann::json{{"exit", exit_code.value()}};
}

CommandResult tamzo_tirvan_install(CatalogueSlot& slot, const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes,
                                   const platform::CodeSignaturePolicy& policy) {
  auto sealed = take_catalogue_download(slot);
  if (!sealed) return sealed.failure();
  return run_tirvan_installer(sealed.value(), kind, processes, policy);
}

CommandResult tamzo_tirvan_install(CatalogueSlot& slot, const std::optional<std::string>& kind,
                                   platform::ProcessStarter& processes) {
  return tamzo_tirvan_install(slot, kind, processes, build_code_signature_policy());
}

}  // namespace tamzo

#include "src/update/update_commands.h"

#include "platform/code_signature.h"
#include "src/update/download_folder.h"
#include "src/update/download_transfer.h"
#include "src/update/path_text.h"
#include "src/update/signature_policy.h"
#include "src/update/update_progress.h"

namespace tamzo {
namespace {

CommandResult path_answer(const base::Result<std::filesystem::path>& path) {
  if (!path) return path.failure();
  return nlohmann::json(path_text(*path));
}

}  // namespace

CommandResult tamzo_update_begin(UpdateSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total) {
  return path_answer(begin_download(slot, kUpdateFolderName, filename, total));
}

CommandResult tamzo_update_chunk(const fw::App& app, UpdateSlot& slot, std::string_view data) {
  auto count = append_chunk(slot, data);
  if (!count) return count.failure();
  (void)emit_update_progress(app, update_progress(count->received, count->total));
  return nlohmann::json(count->received);
}

CommandResult tamzo_update_install(const fw::App& app, UpdateSlot& slot,
                                   platform::ProcessStarter& processes) {
  return tamzo_update_install(app, slot, processes, [](const std::filesystem::path& file) {
    return platform::verify_code_signature(file, build_code_signature_policy());
  });
}

CommandResult tamzo_update_install(const fw::App& app, UpdateSlot& slot,
                                   platform::ProcessStarter& processes,
                                   const SignatureCheck& verify) {
  auto started = start_update_installer(slot, processes, verify);
  if (!started) return started.failure();
  start_exit_after_update(app);
  return nlohmann::json(path_text(*started));
}

CommandResult tamzo_tirvan_begin(CatalogueSlot& slot, std::string_view filename,
                                 std::optional<std::uint64_t> total) {
  return path_answer(begin_download(slot, kCatalogueFolderName, filename, total));
}

CommandResult tamzo_tirvan_chunk(CatalogueSlot& slot, std::string_view data) {
  auto count = append_chunk(slot, data);
  if (!count) return count.failure();
  return nlohmann::json(count->received);
}

CommandResult tamzo_tirvan_cancel(CatalogueSlot& slot) {
  if (auto cancelled = cancel_download(slot); !cancelled) {
    return cancelled.failure();
  }
  return null_result();
}

}  // namespace tamzo

#include "src/update/update_commands.h"

namespace tamzo {
namespace {

CommandResult not_yet(const char* name) {
  return platform::Error{std::string(name) + ": not yet available"};
}

}  // namespace

CommandResult tamzo_update_begin(UpdateSlot&, std::string_view, std::optional<std::uint64_t>) {
  return not_yet("tamzo_update_begin");
}
CommandResult tamzo_update_chunk(const fw::App&, UpdateSlot&, std::string_view) {
  return not_yet("tamzo_update_chunk");
}
CommandResult tamzo_update_install(const fw::App&, UpdateSlot&, platform::ProcessStarter&) {
  return not_yet("tamzo_update_install");
}
CommandResult tamzo_tirvan_begin(CatalogueSlot&, std::string_view, std::optional<std::uint64_t>) {
  return not_yet("tamzo_tirvan_begin");
}
CommandResult tamzo_tirvan_chunk(CatalogueSlot&, std::string_view) {
  return not_yet("tamzo_tirvan_chunk");
}
CommandResult tamzo_tirvan_cancel(CatalogueSlot&) { return not_yet("tamzo_tirvan_cancel"); }

}  // namespace tamzo

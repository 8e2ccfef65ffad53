#include "src/tirvan/catalogue_install.h"

namespace tamzo {

CommandResult tamzo_tirvan_install(CatalogueSlot&, const std::optional<std::string>&,
                                   platform::ProcessStarter&) {
  return platform::Error{"tamzo_tirvan_install: not yet available"};
}

}  // namespace tamzo

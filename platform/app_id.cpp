#include "platform/app_id.h"

#include <glib.h>

#include <string>

namespace platform {

void set_application_id(std::string_view id) {
  const std::string name(id.substr(0, id.find('\0')));
  g_set_prgname(name.c_str());  // GLib keeps its own copy
}

}  // namespace platform

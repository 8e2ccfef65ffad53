#include "src/main/window_title.h"

#include "platform/ui_language.h"

namespace tamzo {

std::string window_title() {
  return platform::ui_language_is_persian() ? kPersianTitle : kEnglishTitle;
}

}  // namespace tamzo

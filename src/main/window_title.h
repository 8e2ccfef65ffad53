// The main window's title, by the user-interface language.
#pragma once

#include <string>

namespace tamzo {

inline constexpr const char* kPersianTitle = "میزِ فنوارد";
inline constexpr const char* kEnglishTitle = "Fenward Desk";

// Reads the language afresh on every call.
std::string window_title();

}  // namespace tamzo

// The primary language of the user interface, from the locale environment variables.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Looks up an environment variable: nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The first of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set and non-empty; its first entry
// (LANGUAGE is a ':'-separated list); the part before any '_', '.' or '@'; ASCII lower case.
// "C" and "POSIX" give "", as does nothing being set.
std::string ui_primary_language(const EnvironmentLookup& lookup);
// The same, from this process's environment.
std::string ui_primary_language();

// The primary language is Persian ("fa").
bool ui_language_is_persian();

}  // namespace platform

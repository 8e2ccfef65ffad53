// Finding the file that a command's argv[0] names, the way execvp does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

// A name containing '/' is returned unchanged. Otherwise each entry of `path_variable` (the
// value of PATH; "/bin:/usr/bin" when unset) is tried in order, an empty entry meaning the
// current directory, and the first regular file there that we may execute is returned.
// Errors: "Permission denied" when only non-executable files were found, otherwise
// "No such file or directory" (the system's texts for EACCES and ENOENT).
base::Result<std::string> find_program(std::string_view name,
                                       std::optional<std::string_view> path_variable);

// The system's description of an errno value (strerror).
std::string errno_text(int error);

}  // namespace platform

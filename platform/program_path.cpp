#include "platform/program_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace platform {

std::string errno_text(int error) {
  char buffer[256];
  // The GNU strerror_r returns a pointer that may or may not be `buffer`.
  return ::strerror_r(error, buffer, sizeof buffer);
}

base::Result<std::string> find_program(std::string_view name,
                                       std::optional<std::string_view> path_variable) {
  if (name.empty()) return base::Error{errno_text(ENOENT)};
  if (name.find('/') != std::string_view::npos) return std::string(name);

  const std::string_view path = path_variable.value_or("/bin:/usr/bin");
  bool found_not_executable = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string_view folder = path.substr(start, end - start);
    if (folder.empty()) folder = ".";
    std::string candidate;
    candidate.reserve(folder.size() + 1 + name.size());
    candidate.append(folder).append(1, '/').append(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      if (::faccessat(AT_FDCWD, candidate.c_str(), X_OK, AT_EACCESS) == 0) return candidate;
      found_not_executable = true;
    }
    if (end == path.size()) break;
    start = end + 1;
  }
  return base::Error{errno_text(found_not_executable ? EACCES : ENOENT)};
}

}  // namespace platform

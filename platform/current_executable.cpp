#include "platform/current_executable.h"

#include <unistd.h>
#include <cerrno>

#include "platform/program_path.h"

namespace platform {

base::Result<std::string> current_executable() {
  // readlink does not say how long the target is: grow the buffer until it fits.
  std::string buffer(256, '\0');
  while (true) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return base::Error{errno_text(errno)};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    if (buffer.size() >= (std::size_t{1} << 20)) return base::Error{errno_text(ENAMETOOLONG)};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace platform

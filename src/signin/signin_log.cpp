#include "src/signin/signin_log.h"

#include <cstdio>
#include <string>

namespace tamzo {

void log_signin(std::string_view message) {
  // One write, so that lines of several threads never interleave.
  std::string line = "[tamzo-signin] ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tamzo

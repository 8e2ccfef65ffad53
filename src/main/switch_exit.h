// The end of a run that a sign-in switch answered.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tamzo {

[[noreturn]] inline void exit_after_switch(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace tamzo

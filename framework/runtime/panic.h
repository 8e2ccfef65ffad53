// Text of the exception being handled, for reports of work that threw.
#pragma once

#include <exception>
#include <string>

namespace fw {

// Call only inside a catch block.
inline std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace fw

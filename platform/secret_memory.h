// Zeroing secrets held in std::string before their memory is released or reused.
#pragma once

#include <string.h>  // explicit_bzero

#include <string>

namespace platform {

// Overwrites the whole buffer of the string, up to its capacity (the short-string buffer
// included), with zeros, and leaves the string empty. A string that grows reallocates and
// leaves its old buffer behind unwiped: reserve a secret's full size before filling it.
inline void wipe(std::string& text) noexcept {
  text.resize(text.capacity());  // within capacity: no reallocation, the tail becomes zeros
  explicit_bzero(text.data(), text.size());
  text.clear();
}

// Wipes the string it watches when the scope ends, however it ends.
class ScopedWipe {
 public:
  explicit ScopedWipe(std::string& text) noexcept : text_(text) {}
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;
  ~ScopedWipe() { wipe(text_); }

 private:
  std::string& text_;
};

}  // namespace platform

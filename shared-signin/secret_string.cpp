#include "shared-signin/secret_string.h"

#include <string.h>  // explicit_bzero

namespace tamzo::signin {

void wipe_bytes(void* block, std::size_t size) noexcept {
  if (block != nullptr && size > 0) explicit_bzero(block, size);
}

void wipe_string(std::string& text) noexcept {
  text.resize(text.capacity());  // within capacity: no reallocation
  wipe_bytes(text.data(), text.size());
  text.clear();
}

void wipe_string(WipedString& text) noexcept {
  text.resize(text.capacity());
  wipe_bytes(text.data(), text.size());
  text.clear();
}

}  // namespace tamzo::signin

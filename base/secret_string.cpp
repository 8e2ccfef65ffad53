/*
 * Zeroes memory through explicit_bzero, a call the compiler may not optimise away.
 */
#include "base/secret_string.h"

#include <string.h>  // explicit_bzero

namespace base {

void wipe_bytes(void* block, std::size_t size) noexcept {
  if (block != nullptr && size > 0) explicit_bzero(block, size);
}

}  // namespace base

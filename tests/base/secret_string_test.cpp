#include "base/secret_string.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

TEST(SecretMemory, WipeZeroesTheWholeBuffer) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t kept;  // the string is cut back to this before the wipe
  };
  const Case cases[] = {
      {"short string in place", 5, 5},
      {"longest string in place", 15, 15},
      {"heap string", 200, 200},
      {"heap string cut short: its old tail too", 200, 3},
      {"empty", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text(c.length, 'k');
    text.resize(c.kept);
    const char* buffer = text.data();
    const std::size_t capacity = text.capacity();
    base::wipe(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), buffer) << "the buffer moved";
    const volatile char* bytes = buffer;
    std::size_t left = 0;
    for (std::size_t i = 0; i < capacity; ++i) left += bytes[i] != 0 ? 1 : 0;
    EXPECT_EQ(left, 0u) << "of " << capacity << " bytes";
  }
}

TEST(SecretMemory, ScopedWipeWipesWhenTheScopeIsLeftByAnException) {
  std::string text(100, 's');
  const volatile char* bytes = text.data();
  try {
    base::ScopedWipe guard(text);
    throw 1;
  } catch (int) {
  }
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[99], 0);
}

}  // namespace

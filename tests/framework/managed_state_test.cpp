/*
 * Checks that the store keeps one value per C++ type: a lookup before registration gives null, and
 * a second registration returns false and leaves the first value in place.
 */
#include "framework/managed_state.h"

#include <gtest/gtest.h>

#include <string>

namespace fw {
namespace {

struct First {
  int value = 0;
};
struct Second {
  std::string text;
};

TEST(ManagedState, OneValuePerTypeRegisteredOnce) {
  ManagedState state;
  EXPECT_EQ(state.get<First>(), nullptr);
  EXPECT_TRUE(state.manage<First>(First{1}));
  EXPECT_FALSE(state.manage<First>(First{2}));
  EXPECT_TRUE(state.manage<Second>(Second{"x"}));
  ASSERT_NE(state.get<First>(), nullptr);
  EXPECT_EQ(state.get<First>()->value, 1);
  EXPECT_EQ(state.get<Second>()->text, "x");
}

}  // namespace
}  // namespace fw

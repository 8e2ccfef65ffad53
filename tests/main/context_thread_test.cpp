#include "src/main/context_thread.h"

#include <pthread.h>

#include <stdexcept>

#include <gtest/gtest.h>

#include "context/application_context.h"

namespace tamzo {
namespace {

TEST(BuildContextOnThread, RunsTheBuilderOnAThreadWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  bool other_thread = false;
  pthread_t caller = pthread_self();
  auto result = build_context_on_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    other_thread = !pthread_equal(caller, pthread_self());
    return generate_context();
  });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->config.identifier, "io.tamzo.desktop.fenwardesk");
  EXPECT_TRUE(other_thread);
  EXPECT_GE(stack, kContextThreadStack);
}

TEST(BuildContextOnThread, ABuilderThatFailsGivesAnError) {
  auto result = build_context_on_thread(
      []() -> ApplicationContext { throw std::runtime_error("bad version"); });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "bad version");
}

}  // namespace
}  // namespace tamzo

namespace tamzo {
namespace {

TEST(BuildContextOrExitDeathTest, AFailedBuildExitsWith101AndOneLine) {
  EXPECT_EXIT(build_context_or_exit([]() -> ApplicationContext { throw std::runtime_error("x"); }),
              testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: x\n$");
}

}  // namespace
}  // namespace tamzo

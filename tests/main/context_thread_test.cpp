/*
 * Checks that the application context is built on a thread of its own with a large stack, while
 * optional other work runs on the calling thread. The call returns after both are done; a
 * builder's exception becomes an error result, and an exception from the other work is thrown on
 * to the caller. The last test covers the variant that ends the process when the build fails.
 */
#include "src/main/context_thread.h"

#include <pthread.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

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
  // At least, not exactly: the system may give a thread more stack than was asked for.
  EXPECT_GE(stack, kContextThreadStack);
}

TEST(BuildContextOnThread, ABuilderThatFailsGivesAnError) {
  // The lambda needs its written return type; with nothing but a throw in its body it would be
  // deduced as void.
  auto result = build_context_on_thread(
      []() -> ApplicationContext { throw std::runtime_error("bad version"); });
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "bad version");
}

TEST(BuildContextOnThread, RunsTheOtherWorkOnTheCallingThreadWhileItBuilds) {
  using std::chrono::seconds;
  // Each side waits for a signal from the other, so both can succeed only if they overlap. Run one
  // after the other, the first would time out after ten seconds and leave its flag false instead
  // of hanging.
  std::promise<void> building;
  std::promise<void> other_done;
  bool other_on_caller = false;
  bool saw_building = false;
  bool saw_other_done = false;
  pthread_t caller = pthread_self();
  auto result = build_context_on_thread(
      [&] {
        building.set_value();
        saw_other_done = other_done.get_future().wait_for(seconds(10)) == std::future_status::ready;
        return generate_context();
      },
      [&] {
        other_on_caller = pthread_equal(caller, pthread_self()) != 0;
        saw_building = building.get_future().wait_for(seconds(10)) == std::future_status::ready;
        other_done.set_value();
      });
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(other_on_caller);
  EXPECT_TRUE(saw_building);
  EXPECT_TRUE(saw_other_done);
}

// The builder writes to a local of this test, so the call must not leave by exception while the
// builder still runs. The sleep makes an early exit visible as `built` being false.
TEST(BuildContextOnThread, OtherWorkThatThrowsWaitsForTheBuildAndPassesItOn) {
  bool built = false;
  EXPECT_THROW((void)build_context_on_thread(
                   [&] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                     built = true;
                     return generate_context();
                   },
                   [] { throw std::runtime_error("other"); }),
               std::runtime_error);
  EXPECT_TRUE(built);
}

}  // namespace
}  // namespace tamzo

namespace tamzo {
namespace {

// The check runs in a child process, because the call exits. The anchored pattern admits that one
// line on standard error and nothing around it.
TEST(BuildContextOrExitDeathTest, AFailedBuildExitsWith101AndOneLine) {
  EXPECT_EXIT(build_context_or_exit([]() -> ApplicationContext { throw std::runtime_error("x"); }),
              testing::ExitedWithCode(101),
              "^the generated application context failed during its creation: x\n$");
}

}  // namespace
}  // namespace tamzo

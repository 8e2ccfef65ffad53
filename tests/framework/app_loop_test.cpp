// The framework on the real event loop. Every case ends the process, so each runs as a
// death test in a fresh child.
#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "framework/app.h"

namespace fw {
namespace {

// Serves "/index.html" and records every other path asked for.
class ProbeAssets final : public AssetProvider {
 public:
  explicit ProbeAssets(std::string page) : page_(std::move(page)) {}
  std::optional<Asset> get(std::string_view path) const override {
    if (path == "/index.html") return Asset{page_, "text/html"};
    std::lock_guard lock(mutex_);
    seen_.emplace(path);
    return std::nullopt;
  }
  bool seen(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return seen_.count(path) != 0;
  }

 private:
  std::string page_;
  mutable std::mutex mutex_;
  mutable std::set<std::string> seen_;
};

Context probe_context(std::shared_ptr<ProbeAssets> assets) {
  Context context;
  context.config.identifier = "test.framework";
  context.assets = std::move(assets);
  static const std::uint8_t kPixels[4 * 4 * 4] = {};
  context.default_window_icon = Icon{kPixels, 4, 4};
  return context;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "FAILED: %s\n", what);
  std::fflush(stderr);
  ::_exit(1);
}

// Builds an app whose setup hook runs `body` on a worker thread, then runs it.
[[noreturn]] void run_app(std::shared_ptr<ProbeAssets> assets,
                          std::function<void(const App&)> on_loop,
                          std::function<void(const App&)> on_worker) {
  Builder builder;
  builder.setup([=](const App& app) {
    on_loop(app);
    std::thread([=] { on_worker(app); }).detach();
    return base::ok_status();
  });
  auto app = builder.build(probe_context(std::move(assets)));
  if (!app) fail(app.error().c_str());
  app->run();
}

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 600; ++i) {  // at most 30 s
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

WindowConfig probe_window(std::string label) {
  WindowConfig config;
  config.label = std::move(label);
  config.title = "probe";
  config.address = AppPage{"index.html"};
  config.initialization_script = "window.__probe = 'early';";
  return config;
}

TEST(AppLoopDeathTest, RunOnLoopCarriesWorkToTheLoopThreadAndBack) {
  auto assets = std::make_shared<ProbeAssets>("<html></html>");
  EXPECT_EXIT(run_app(
                  assets, [](const App&) {},
                  [](const App& app) {
                    if (app.on_loop_thread()) fail("worker thought it was the loop");
                    auto on_loop = app.run_on_loop([&] { return app.on_loop_thread(); });
                    if (!on_loop.ok() || !*on_loop) fail("closure did not run on the loop");
                    auto nested = app.run_on_loop(
                        [&] { return app.run_on_loop([] { return 41; }).value() + 1; });
                    if (!nested.ok() || *nested != 42) fail("nested call on the loop");
                    app.exit(7);
                  }),
              testing::ExitedWithCode(7), "");
}

TEST(AppLoopDeathTest, InitializationScriptRunsBeforeThePageOwnScripts) {
  auto assets = std::make_shared<ProbeAssets>(
      "<html><head><script>location.href = '/seen/' + window.__probe;</script></head></html>");
  EXPECT_EXIT(run_app(
                  assets,
                  [](const App& app) {
                    if (!app.create_window(probe_window("main")).ok()) fail("create window");
                    if (app.create_window(probe_window("main")).ok()) fail("duplicate label");
                  },
                  [assets](const App& app) {
                    if (!wait_until([&] { return assets->seen("/seen/early"); })) {
                      fail("the page never saw the initialization script");
                    }
                    auto window = app.window("main");
                    if (!window) fail("window lookup");
                    auto url = window->current_url();
                    if (!url || url->rfind("app://localhost/", 0) != 0) fail("current url");
                    app.exit(3);
                  }),
              testing::ExitedWithCode(3), "");
}

TEST(AppLoopDeathTest, ClosingTheLastWindowEndsTheLoopWithCodeZero) {
  auto assets = std::make_shared<ProbeAssets>("<html></html>");
  EXPECT_EXIT(run_app(
                  assets,
                  [](const App& app) {
                    if (!app.create_window(probe_window("a")).ok()) fail("create a");
                    if (!app.create_window(probe_window("b")).ok()) fail("create b");
                  },
                  [](const App& app) {
                    auto a = app.window("a");
                    auto b = app.window("b");
                    if (!a || !b) fail("lookup");
                    if (!a->close().ok()) fail("close a");
                    if (!wait_until([&] { return !a->is_alive(); })) fail("a still alive");
                    if (app.windows().size() != 1) fail("one window left");
                    if (a->show().ok()) fail("a closed window answered");
                    if (!b->close().ok()) fail("close b");
                    std::this_thread::sleep_for(std::chrono::seconds(30));
                    fail("the loop did not end");
                  }),
              testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace fw

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}

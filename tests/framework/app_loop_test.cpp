// The framework on the real event loop, under a display.
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/gtk/gtk_backend.h"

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

// Records a failure and ends the loop.
void fail(const App& app, const char* what) {
  ADD_FAILURE() << what;
  app.exit(1);
}

// Builds an app whose setup hook runs `on_loop`, then `on_worker` on a thread of its own;
// runs the loop and gives its exit code.
int run_app(std::shared_ptr<ProbeAssets> assets, std::function<void(const App&)> on_loop,
            std::function<void(const App&)> on_worker) {
  std::thread worker;
  Builder builder;
  builder.setup([&](const App& app) {
    on_loop(app);
    worker = std::thread([&on_worker, app] { on_worker(app); });
    return base::ok_status();
  });
  auto app = builder.build(probe_context(std::move(assets)), make_gtk_backend());
  if (!app) {
    ADD_FAILURE() << app.error();
    return -1;
  }
  const int code = app->run();
  if (worker.joinable()) worker.join();
  return code;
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

TEST(AppLoop, RunOnLoopCarriesWorkToTheLoopThreadAndBack) {
  auto assets = std::make_shared<ProbeAssets>("<html></html>");
  EXPECT_EQ(run_app(
                assets, [](const App&) {},
                [](const App& app) {
                  if (app.on_loop_thread()) return fail(app, "worker thought it was the loop");
                  auto on_loop = app.run_on_loop([&] { return app.on_loop_thread(); });
                  if (!on_loop.ok() || !*on_loop)
                    return fail(app, "closure did not run on the loop");
                  auto nested = app.run_on_loop(
                      [&] { return app.run_on_loop([] { return 41; }).value() + 1; });
                  if (!nested.ok() || *nested != 42) return fail(app, "nested call on the loop");
                  app.exit(7);
                }),
            7);
}

TEST(AppLoop, InitializationScriptRunsBeforeThePageOwnScripts) {
  auto assets = std::make_shared<ProbeAssets>(
      "<html><head><script>location.href = '/seen/' + window.__probe;</script></head></html>");
  EXPECT_EQ(run_app(
                assets,
                [](const App& app) {
                  if (!app.create_window(probe_window("main")).ok()) fail(app, "create window");
                  if (app.create_window(probe_window("main")).ok()) fail(app, "duplicate label");
                },
                [assets](const App& app) {
                  if (!wait_until([&] { return assets->seen("/seen/early"); })) {
                    return fail(app, "the page never saw the initialization script");
                  }
                  auto window = app.window("main");
                  if (!window) return fail(app, "window lookup");
                  auto url = window->current_url();
                  if (!url || url->rfind("app://localhost/", 0) != 0)
                    return fail(app, "current url");
                  app.exit(3);
                }),
            3);
}

TEST(AppLoop, ClosingTheLastWindowEndsTheLoopWithCodeZero) {
  auto assets = std::make_shared<ProbeAssets>("<html></html>");
  EXPECT_EQ(run_app(
                assets,
                [](const App& app) {
                  if (!app.create_window(probe_window("a")).ok()) fail(app, "create a");
                  if (!app.create_window(probe_window("b")).ok()) fail(app, "create b");
                },
                [](const App& app) {
                  auto a = app.window("a");
                  auto b = app.window("b");
                  if (!a || !b) return fail(app, "lookup");
                  if (!a->close().ok()) return fail(app, "close a");
                  if (!wait_until([&] { return !a->is_alive(); }))
                    return fail(app, "a still alive");
                  if (app.windows().size() != 1) return fail(app, "one window left");
                  if (a->show().ok()) return fail(app, "a closed window answered");
                  if (!b->close().ok()) return fail(app, "close b");
                }),
            0);
}

}  // namespace
}  // namespace fw

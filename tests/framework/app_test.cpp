// The app above a fake backend: the IPC road, window handles, events and managed state,
// without a display.
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/ipc/channel.h"
#include "tests/framework/fake_backend.h"

namespace fw {
namespace {

using nlohmann::json;
using tamzo_test::FakeBackend;
using tamzo_test::FakeWindowState;

constexpr std::string_view kKeyScript = "key=__DESKTOP_SHELL_INVOKE_KEY__";

std::vector<AccessGrant> local_and(std::string_view remote, std::string_view labels) {
  std::vector<AccessGrant> grants;
  grants.push_back(AccessGrant{LocalOrigin{}, {url::Glob(labels)}, {}, std::nullopt});
  if (!remote.empty()) {
    grants.push_back(AccessGrant{
        RemoteOrigin{*url::UrlPattern::parse(remote)}, {url::Glob(labels)}, {}, std::nullopt});
  }
  return grants;
}

Context fake_context() {
  Context context;
  context.config.identifier = "test.fake";
  context.page_api_scripts = {kKeyScript};
  auto& allowed = context.access_control.capabilities.allowed;
  allowed.emplace("probe_echo", local_and("https://allowed.test", "main*"));
  allowed.emplace("probe_unserved", local_and("", "*"));
  for (const char* core :
       {"plugin:app|identifier", "plugin:window|title", "plugin:menu|new", "plugin:event|listen"}) {
    allowed.emplace(core, local_and("", "*"));
  }
  return context;
}

// Echoes what it was called with; leaves "probe_unserved" unserved.
bool echo_handler(Invoke call) {
  if (call.command != "probe_echo") return false;
  const int* seen = call.app.try_state<int>();
  call.responder.resolve({{"window", call.window.label()},
                          {"args", call.body},
                          {"grants", call.grants.size()},
                          {"state", seen ? json(*seen) : json(nullptr)}});
  return true;
}

struct FakeApp {
  FakeBackend* backend = nullptr;  // owned by the app
  App app;
  std::string key;  // the invoke key the page API scripts were given
};

FakeApp build_fake_app(SetupHook setup = {}) {
  auto backend = std::make_unique<FakeBackend>();
  FakeBackend* fake = backend.get();
  Builder builder;
  builder.invoke_handler(echo_handler);
  if (setup) builder.setup(std::move(setup));
  auto app = builder.build(fake_context(), std::move(backend));
  if (!app) throw std::runtime_error(app.error());
  std::string script = fake->options().page_api_scripts.at(0);
  return FakeApp{fake, std::move(*app), script.substr(std::string_view("key=").size())};
}

WindowConfig window_config(std::string label, std::string title) {
  WindowConfig config;
  config.label = std::move(label);
  config.title = std::move(title);
  return config;
}

// Posts a message as the page of `window` would and returns the answer envelope.
json send(FakeWindowState& window, const std::string& text) {
  auto envelope = std::make_shared<std::string>();
  window.events.ipc_message({text}, Responder([envelope](std::string e) { *envelope = e; }));
  return json::parse(*envelope, nullptr, false);
}

std::string message(std::string_view key, std::string_view command, const json& args) {
  return json{{"key", key}, {"cmd", command}, {"args", args}}.dump();
}

json ok(json value) { return {{"ok", true}, {"v", std::move(value)}}; }
json rejected(std::string text) { return {{"ok", false}, {"e", std::move(text)}}; }

TEST(AppOnAFakeBackend, EveryPageMessageGetsItsAnswer) {
  FakeApp fake = build_fake_app();
  ASSERT_TRUE(fake.app.create_window(window_config("main", "Main")).ok());
  ASSERT_TRUE(fake.app.create_window(window_config("other", "Other")).ok());
  ASSERT_EQ(fake.key.size(), 32u);
  const json args = {{"x", 1}};
  const json echoed_main = {{"window", "main"}, {"args", args}, {"grants", 1}, {"state", nullptr}};
  struct Case {
    std::string label;
    std::optional<std::string> page;
    std::string text;
    json expected;
  };
  const std::string local = "app://localhost/index.html";
  const Case cases[] = {
      {"main", local, message(fake.key, "probe_echo", args), ok(echoed_main)},
      {"main", "https://allowed.test/page", message(fake.key, "probe_echo", args), ok(echoed_main)},
      {"main", "https://other.test/page", message(fake.key, "probe_echo", args),
       rejected(not_allowed_text("probe_echo", "main"))},
      {"main", std::nullopt, message(fake.key, "probe_echo", args),
       rejected(not_allowed_text("probe_echo", "main"))},
      {"other", local, message(fake.key, "probe_echo", args),
       rejected(not_allowed_text("probe_echo", "other"))},
      {"main", local, message(fake.key + "0", "probe_echo", args), rejected("invalid invoke key")},
      {"main", local, message(std::string(32, '0'), "probe_echo", args),
       rejected("invalid invoke key")},
      {"main", local, "not json", rejected("malformed IPC message: not JSON")},
      {"main", local, message(fake.key, "probe_secret", args),
       rejected(not_allowed_text("probe_secret", "main"))},
      {"main", local, message(fake.key, "probe_unserved", args),
       rejected(unknown_command_text("probe_unserved"))},
      {"other", local, message(fake.key, "plugin:app|identifier", nullptr), ok("test.fake")},
      {"other", local, message(fake.key, "plugin:window|title", nullptr), ok("Other")},
      {"main", local, message(fake.key, "plugin:window|title", {{"label", "other"}}), ok("Other")},
      {"main", local, message(fake.key, "plugin:window|title", {{"label", "gone"}}),
       rejected("window not found")},
      {"main", local, message(fake.key, "plugin:menu|new", nullptr),
       rejected("the menu plugin is not available in this application")},
  };
  for (const Case& c : cases) {
    std::shared_ptr<FakeWindowState> window = fake.backend->window(c.label);
    window->url = c.page;
    EXPECT_EQ(send(*window, c.text), c.expected)
        << c.label << " on " << c.page.value_or("(none)") << ": " << c.text;
  }
}

TEST(AppOnAFakeBackend, CommandsReachTheManagedState) {
  FakeApp fake = build_fake_app();
  EXPECT_TRUE(fake.app.manage<int>(41));
  EXPECT_FALSE(fake.app.manage<int>(7));
  ASSERT_NE(fake.app.try_state<int>(), nullptr);
  EXPECT_EQ(*fake.app.try_state<int>(), 41);
  EXPECT_EQ(fake.app.try_state<double>(), nullptr);
  ASSERT_TRUE(fake.app.create_window(window_config("main", "Main")).ok());
  json answer = send(*fake.backend->window("main"), message(fake.key, "probe_echo", nullptr));
  EXPECT_EQ(answer["v"]["state"], 41) << answer.dump();
}

TEST(AppOnAFakeBackend, EventsReachTheListeningPagesOnly) {
  FakeApp fake = build_fake_app();
  ASSERT_TRUE(fake.app.create_window(window_config("main", "Main")).ok());
  ASSERT_TRUE(fake.app.create_window(window_config("other", "Other")).ok());
  auto main = fake.backend->window("main");
  auto other = fake.backend->window("other");
  const std::string ping = R"(window.__desktopShellIpc&&window.__desktopShellIpc.__event()"
                           R"("ping",{"a":1},[3]);)";

  EXPECT_EQ(
      send(*main, message(fake.key, "plugin:event|listen", {{"event", "ping"}, {"handler", 3}})),
      ok(3));
  fake.app.emit("ping", {{"a", 1}});
  fake.app.emit("pong", {{"a", 1}});
  EXPECT_EQ(main->scripts, std::vector<std::string>{ping});
  EXPECT_TRUE(other->scripts.empty());

  EXPECT_TRUE(fake.app.emit_to("other", "ping", {{"a", 1}}).ok());
  EXPECT_TRUE(other->scripts.empty());
  EXPECT_EQ(fake.app.emit_to("gone", "ping", {{"a", 1}}).error(), "window not found");

  // A new document forgets the old one's listeners.
  main->events.page_committed();
  fake.app.emit("ping", {{"a", 1}});
  EXPECT_EQ(main->scripts.size(), 1u);
}

TEST(AppOnAFakeBackend, AnEventEmittedOffTheLoopIsDeliveredOnIt) {
  std::thread worker;
  FakeApp fake = build_fake_app([&worker](const App& app) {
    worker = std::thread([app] {
      app.emit("ping", {{"a", 1}});
      app.exit(0);
    });
    return base::ok_status();
  });
  // Before the loop runs, the thread that built the app is its loop thread.
  ASSERT_TRUE(fake.app.create_window(window_config("main", "Main")).ok());
  auto main = fake.backend->window("main");
  send(*main, message(fake.key, "plugin:event|listen", {{"event", "ping"}, {"handler", 3}}));
  EXPECT_EQ(fake.app.run(), 0);
  worker.join();
  ASSERT_EQ(main->scripts.size(), 1u);
  EXPECT_NE(main->scripts[0].find(R"("ping",{"a":1},[3])"), std::string::npos) << main->scripts[0];
}

TEST(AppOnAFakeBackend, WindowHandlesWorkFromAnyThreadOnTheLoop) {
  std::thread worker;
  std::atomic<int> checks{0};
  FakeApp fake = build_fake_app([&](const App& app) {
    EXPECT_TRUE(app.create_window(window_config("a", "A")).ok());
    EXPECT_TRUE(app.create_window(window_config("b", "B")).ok());
    EXPECT_EQ(app.create_window(window_config("a", "again")).error(),
              "a window with label `a` already exists");
    worker = std::thread([&checks, app] {
      EXPECT_FALSE(app.on_loop_thread());
      EXPECT_EQ(app.create_window(window_config("c", "C")).error(),
                "windows are created on the event-loop thread");
      auto nested = app.run_on_loop([&] { return app.run_on_loop([] { return 41; }).value() + 1; });
      EXPECT_EQ(nested.value(), 42);
      auto a = app.window("a");
      auto b = app.window("b");
      ASSERT_TRUE(a && b);
      EXPECT_FALSE(app.window("c"));
      EXPECT_EQ(app.windows().size(), 2u);
      EXPECT_TRUE(a->hide().ok());
      EXPECT_EQ(a->is_visible().value(), false);
      EXPECT_EQ(a->facts().value().title, "A");
      EXPECT_EQ(a->current_url(), "app://localhost/index.html");
      EXPECT_EQ(a->toggle_devtools().error(), "developer tools are not enabled");
      EXPECT_TRUE(a->close().ok());
      EXPECT_FALSE(a->is_alive());
      EXPECT_EQ(a->show().error(), "window not found");
      EXPECT_EQ(a->current_url(), std::nullopt);
      EXPECT_EQ(app.windows().size(), 1u);
      checks = 1;
      EXPECT_TRUE(b->close().ok());  // the last window: the loop ends with code 0
    });
    return base::ok_status();
  });
  EXPECT_EQ(fake.app.run(), 0);
  worker.join();
  EXPECT_EQ(checks, 1);
  const std::thread::id loop = std::this_thread::get_id();
  for (const auto& window : fake.backend->windows()) {
    EXPECT_TRUE(window->closed) << window->config.label;
    for (std::thread::id thread : window->call_threads) {
      EXPECT_EQ(thread, loop) << window->config.label;
    }
  }
  // The loop is gone: calls into it are refused, not left waiting.
  std::thread([app = fake.app] {
    EXPECT_EQ(app.run_on_loop([] {}).error(), "the event loop has stopped");
  }).join();
}

TEST(AppOnAFakeBackend, RunReturnsTheExitCode) {
  std::thread worker;
  FakeApp fake = build_fake_app([&worker](const App& app) {
    EXPECT_TRUE(app.create_window(window_config("main", "Main")).ok());
    worker = std::thread([app] { app.exit(7); });
    return base::ok_status();
  });
  EXPECT_EQ(fake.app.run(), 7);
  worker.join();
  EXPECT_FALSE(fake.backend->window("main")->closed);
}

TEST(AppOnAFakeBackend, FocusChangesReachTheHandler) {
  FakeApp fake = build_fake_app();
  auto window = fake.app.create_window(window_config("main", "Main"));
  ASSERT_TRUE(window.ok());
  auto engine = fake.backend->window("main");
  engine->events.focus_changed(true);  // no handler yet
  std::vector<std::string> seen;
  ASSERT_TRUE(window->on_focus_changed([&](const Window& w, bool focused) {
    seen.push_back(w.label() + (focused ? " in" : " out"));
  }));
  engine->events.focus_changed(true);
  engine->events.focus_changed(false);
  EXPECT_EQ(seen, (std::vector<std::string>{"main in", "main out"}));
}

TEST(AppOnAFakeBackend, BuildingNeedsABackend) {
  Builder builder;
  EXPECT_EQ(builder.build(fake_context(), nullptr).error(), "no backend to build the app on");
}

}  // namespace
}  // namespace fw

// The app, window, webview and path commands: their answers as functions of what they
// read, and, under a display, the same commands through the dispatcher on a real window.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "framework/app.h"
#include "framework/core/base_directory.h"
#include "framework/core/core_answers.h"
#include "framework/core/core_commands.h"
#include "framework/core/path_ops.h"
#include "framework/gtk/gtk_backend.h"

namespace fw {
namespace {

using nlohmann::json;

std::string describe(const CommandAnswer& answer) {
  if (!answer) return "<not served>";
  if (!*answer) return "error: " + answer->error();
  return (*answer)->dump();
}

// ---- path_ops ----

struct PathCase {
  const char* op;
  std::vector<std::string> in;  // basename: path, ext; the others: their parts
  const char* expected;         // nullptr: no answer (extname)
};

const PathCase kPathCases[] = {
    {"normalize", {""}, "."},
    {"normalize", {"/"}, "/"},
    {"normalize", {"//"}, "/"},
    {"normalize", {"a//b/../c/"}, "a/c/"},
    {"normalize", {"./"}, "./"},
    {"normalize", {"."}, "."},
    {"normalize", {".."}, ".."},
    {"normalize", {"/.."}, "/"},
    {"normalize", {"a/.."}, "."},
    {"normalize", {"a/../"}, "./"},
    {"normalize", {"a/../.."}, ".."},
    {"normalize", {"/a/b/../../.."}, "/"},
    {"normalize", {"./a/./b/."}, "a/b"},
    {"normalize", {"a/b/"}, "a/b/"},
    {"normalize", {"../../a"}, "../../a"},
    {"normalize", {"///a///b"}, "/a/b"},
    {"normalize", {"a/b/../../../c/."}, "../c"},
    {"normalize", {"a/.../b"}, "a/.../b"},
    {"dirname", {""}, "."},
    {"dirname", {"/"}, "/"},
    {"dirname", {"a"}, "."},
    {"dirname", {"."}, "."},
    {"dirname", {"/a"}, "/"},
    {"dirname", {"//a"}, "/"},
    {"dirname", {"a//b"}, "a"},
    {"dirname", {"a/b/"}, "a"},
    {"dirname", {"a/b//"}, "a"},
    {"dirname", {"/a/b/c"}, "/a/b"},
    {"dirname", {"../x"}, ".."},
    {"basename", {"", ""}, ""},
    {"basename", {"/", ""}, ""},
    {"basename", {"a/b/", ""}, "b"},
    {"basename", {"a/.", ""}, "."},
    {"basename", {"..", ""}, ".."},
    {"basename", {"/a/b.html", ".html"}, "b"},
    {"basename", {"/a/b.html/", ".html"}, "b"},
    {"basename", {"file.tar.gz", ".gz"}, "file.tar"},
    {"basename", {"a.txt", "txt"}, "a."},
    {"basename", {"aaa", "aaa"}, ""},
    {"basename", {"a/b", ".x"}, "b"},
    {"basename", {"a/b.x", "b.x.y"}, "b.x"},
    {"extname", {"a.txt"}, "txt"},
    {"extname", {"a.b.c"}, "c"},
    {"extname", {".a.b"}, "b"},
    {"extname", {"..a"}, "a"},
    {"extname", {"a.txt/"}, "txt"},
    {"extname", {""}, nullptr},
    {"extname", {"/"}, nullptr},
    {"extname", {"."}, nullptr},
    {"extname", {".."}, nullptr},
    {"extname", {"..."}, nullptr},
    {"extname", {".bashrc"}, nullptr},
    {"extname", {"a."}, nullptr},
    {"extname", {"dir.d/file"}, nullptr},
    {"join", {}, "."},
    {"join", {""}, "."},
    {"join", {"a", "b"}, "a/b"},
    {"join", {"a", "", "/b/", "../c/"}, "a/c/"},
    {"join", {"/", ".."}, "/"},
    {"join", {"/a/", "/b"}, "/a/b"},
    {"join", {"..", "a"}, "../a"},
    {"resolve", {}, "/home/u"},
    {"resolve", {""}, "/home/u"},
    {"resolve", {"a/b/../c"}, "/home/u/a/c"},
    {"resolve", {"x/"}, "/home/u/x"},
    {"resolve", {"/a", "b", "..", "/c", "d/"}, "/c/d"},
    {"resolve", {"/"}, "/"},
    {"resolve", {"/.."}, "/"},
    {"resolve", {"../../../.."}, "/"},
};

std::optional<std::string> run_path_op(const PathCase& c) {
  std::string_view op = c.op;
  if (op == "normalize") return path_ops::normalize(c.in.at(0));
  if (op == "dirname") return path_ops::dirname(c.in.at(0));
  if (op == "basename") return path_ops::basename(c.in.at(0), c.in.at(1));
  if (op == "extname") return path_ops::extname(c.in.at(0));
  if (op == "join") return path_ops::join(c.in);
  if (op == "resolve") return path_ops::resolve(c.in, "/home/u");
  return "<unknown op>";
}

TEST(PathOps, Table) {
  for (const PathCase& c : kPathCases) {
    std::optional<std::string> got = run_path_op(c);
    std::optional<std::string> want =
        c.expected ? std::optional<std::string>(c.expected) : std::nullopt;
    EXPECT_EQ(got, want) << c.op << " " << json(c.in).dump();
  }
}

TEST(PathOps, AbsoluteMeansALeadingSlash) {
  const std::pair<const char*, bool> cases[] = {{"/", true}, {"/a", true},   {"//a", true},
                                                {"", false}, {"a/b", false}, {"./a", false}};
  for (const auto& [path, absolute] : cases) {
    EXPECT_EQ(path_ops::is_absolute(path), absolute) << path;
  }
}

// ---- the path commands' arguments ----

struct AnswerCase {
  const char* command;
  const char* body;
  const char* expected;  // the answer as JSON text, or "error: " and the rejection text
};

const AnswerCase kPathAnswerCases[] = {
    {"is_absolute", R"({"path":"/x"})", "true"},
    {"basename", R"({"path":"/a/b.txt","ext":".txt"})", R"("b")"},
    {"basename", R"({"path":"/a/b.txt","ext":null})", R"("b.txt")"},
    {"dirname", R"({"path":"/a/b"})", R"("/a")"},
    {"extname", R"({"path":"a.tar.gz"})", R"("gz")"},
    {"extname", R"({"path":"README"})", "error: no extension"},
    {"normalize", R"({"path":""})", R"(".")"},
    {"join", R"({"paths":["a","../b"]})", R"("b")"},
    {"join", R"({"paths":[]})", R"(".")"},
    {"resolve", R"({"paths":["x"]})", R"("/cwd/x")"},
    {"basename", "{}",
     "error: invalid args `path` for command `plugin:path|basename`: command "
     "plugin:path|basename missing required key path"},
    {"dirname", R"([])",
     "error: invalid args `path` for command `plugin:path|dirname`: command "
     "plugin:path|dirname missing required key path"},
    {"normalize", R"({"path":5})",
     "error: invalid args `path` for command `plugin:path|normalize`: invalid type: an unsigned "
     "integer, expected a string"},
    {"basename", R"({"path":"a","ext":true})",
     "error: invalid args `ext` for command `plugin:path|basename`: invalid type: a boolean, "
     "expected a string"},
    {"join", R"({"paths":"a"})",
     "error: invalid args `paths` for command `plugin:path|join`: expected an array of strings"},
    {"resolve", R"({"paths":["a",1]})",
     "error: invalid args `paths` for command `plugin:path|resolve`: expected an array of "
     "strings; item 1 is not one"},
    {"resolve", "{}",
     "error: invalid args `paths` for command `plugin:path|resolve`: command "
     "plugin:path|resolve missing required key paths"},
    {"resolve_directory", "{}",
     "error: invalid args `directory` for command `plugin:path|resolve_directory`: command "
     "plugin:path|resolve_directory missing required key directory"},
    {"resolve_directory", R"({"directory":"3"})",
     "error: invalid args `directory` for command `plugin:path|resolve_directory`: invalid "
     "type: a string, expected a non-negative integer"},
    {"resolve_directory", R"({"directory":-1})",
     "error: invalid args `directory` for command `plugin:path|resolve_directory`: invalid "
     "type: an integer, expected a non-negative integer"},
    {"resolve_directory", R"({"directory":3,"path":7})",
     "error: invalid args `path` for command `plugin:path|resolve_directory`: invalid type: an "
     "unsigned integer, expected a string"},
    {"resolve_directory", R"({"directory":0})", "error: unknown base directory"},
    {"resolve_directory", R"({"directory":24})", "error: unknown base directory"},
    {"resolve_directory", R"({"directory":18446744073709551615})", "error: unknown base directory"},
    {"delete_everything", R"({"path":"/"})", "<not served>"},
};

TEST(PathAnswer, ReadsItsArgumentsAndAnswers) {
  const PathSurroundings surroundings{"/cwd", "com.example.probe"};
  for (const AnswerCase& c : kPathAnswerCases) {
    std::string command = std::string("plugin:path|") + c.command;
    json body = json::parse(c.body);
    EXPECT_EQ(describe(path_answer(c.command, ArgsOf{command, body}, surroundings)), c.expected)
        << c.command << " " << c.body;
  }
}

TEST(PathAnswer, ResolveNeedsTheCurrentDirectoryOnlyForRelativeParts) {
  const PathSurroundings unknown{"", "id"};
  json relative = json::parse(R"({"paths":["a","b"]})");
  json absolute = json::parse(R"({"paths":["a","/b","c"]})");
  EXPECT_EQ(describe(path_answer("resolve", ArgsOf{"resolve", relative}, unknown)),
            "error: the current directory is unknown");
  EXPECT_EQ(describe(path_answer("resolve", ArgsOf{"resolve", absolute}, unknown)), R"("/b/c")");
}

// GLib reads the XDG variables once per process, on first use: every lookup of this
// program happens here, after they are set.
TEST(PathAnswer, ResolveDirectoryFindsTheUsersFolders) {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("core-commands-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "config");
  {
    std::ofstream dirs(root / "config" / "user-dirs.dirs");
    dirs << "XDG_MUSIC_DIR=\"$HOME/Tunes\"\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n";
  }
  const std::string r = root.string();
  ::setenv("HOME", (r + "/home").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (r + "/config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (r + "/data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (r + "/cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (r + "/run").c_str(), 1);
  ::setenv("TMPDIR", (r + "/tmp").c_str(), 1);
  ::unsetenv("XDG_BIN_HOME");
  std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();

  const std::pair<const char*, std::string> cases[] = {
      {R"({"directory":1})", r + "/home/Tunes"},
      {R"({"directory":2})", r + "/cache"},
      {R"({"directory":3})", r + "/config"},
      {R"({"directory":4})", r + "/data"},
      {R"({"directory":5})", r + "/data"},
      {R"({"directory":6})", "error: the document directory is not set for this user"},
      {R"({"directory":11})", program},
      {R"({"directory":12})", r + "/tmp"},
      {R"({"directory":13})", r + "/config/com.example.probe"},
      {R"({"directory":14})", r + "/data/com.example.probe"},
      {R"({"directory":15})", r + "/data/com.example.probe"},
      {R"({"directory":16})", r + "/cache/com.example.probe"},
      {R"({"directory":17})", r + "/data/com.example.probe/logs"},
      {R"({"directory":18})", r + "/home/Desk"},
      {R"({"directory":19})", r + "/home/.local/bin"},
      {R"({"directory":20})", r + "/data/fonts"},
      {R"({"directory":21})", r + "/home"},
      {R"({"directory":22})", r + "/run"},
      {R"({"directory":13,"path":"logs/../a.json"})", r + "/config/com.example.probe/a.json"},
      {R"({"directory":3.0,"path":""})", r + "/config"},
  };
  const PathSurroundings surroundings{"/cwd", "com.example.probe"};
  for (const auto& [body_text, expected] : cases) {
    json body = json::parse(body_text);
    std::string want = expected.rfind("error: ", 0) == 0 ? expected : json(expected).dump();
    EXPECT_EQ(
        describe(path_answer("resolve_directory", ArgsOf{"resolve_directory", body}, surroundings)),
        want)
        << body_text;
  }
  EXPECT_EQ(base_directory_path(BaseDirectory::kAppConfig, "").ok(), false);
  std::filesystem::remove_all(root);
}

// ---- app ----

TEST(AppAnswer, Table) {
  Context context;
  context.config.identifier = "com.example.probe";
  context.package_info.name = "probe-app";
  context.package_info.version = SemVer{1, 2, 3, "beta.1", "build.5"};
  const AnswerCase cases[] = {
      {"bundle_type", "{}", "null"},
      {"framework_version", "{}", R"("1.0.0")"},
      {"identifier", "{}", R"("com.example.probe")"},
      {"name", "{}", R"("probe-app")"},
      {"version", "{}", R"("1.2.3-beta.1+build.5")"},
      {"supports_multiple_windows", "{}", "true"},
      {"register_listener", R"({"event":"back-button","handler":4})", "null"},
      {"remove_listener", R"({"event":"back-button","handler":4})", "null"},
      {"register_listener", R"({"handler":4})",
       "error: invalid args `event` for command `plugin:app|register_listener`: command "
       "plugin:app|register_listener missing required key event"},
      {"register_listener", R"({"event":"x"})",
       "error: invalid args `handler` for command `plugin:app|register_listener`: command "
       "plugin:app|register_listener missing required key handler"},
      {"remove_listener", R"({"event":["x"],"handler":1})",
       "error: invalid args `event` for command `plugin:app|remove_listener`: invalid type: an "
       "array, expected a string"},
      {"remove_listener", R"({"event":"x","handler":1.5})",
       "error: invalid args `handler` for command `plugin:app|remove_listener`: invalid type: a "
       "floating-point number, expected a non-negative integer"},
      {"quit", "{}", "<not served>"},
  };
  for (const AnswerCase& c : cases) {
    std::string command = std::string("plugin:app|") + c.command;
    json body = json::parse(c.body);
    EXPECT_EQ(describe(app_answer(c.command, ArgsOf{command, body}, context)), c.expected)
        << c.command << " " << c.body;
  }
}

// ---- window and webview queries ----

MonitorFacts sample_monitor(std::optional<std::string> name, double x) {
  MonitorFacts m;
  m.name = std::move(name);
  m.size = {3840, 2160};
  m.position = {x, 0};
  m.scale_factor = 2;
  m.work_area_position = {x, 64};
  m.work_area_size = {3840, 2096};
  return m;
}

WindowFacts sample_facts() {
  WindowFacts f;
  f.title = "Probe \"window\"";
  f.inner_position = {101.6, -20};
  f.inner_size = {1280, 960};
  f.outer_position = {100, -60};
  f.outer_size = {1280.4, 1000};
  f.scale_factor = 2;
  f.visible = true;
  f.maximized = false;
  f.minimized = true;
  f.fullscreen = false;
  f.focused = true;
  f.decorated = false;
  f.resizable = true;
  f.closable = false;
  f.minimizable = true;
  f.maximizable = false;
  f.enabled = true;
  f.always_on_top = true;
  f.theme = "dark";
  f.current_monitor = sample_monitor("DELL U2720Q", 3840);
  f.primary_monitor = std::nullopt;
  f.monitors = {sample_monitor(std::nullopt, 0), sample_monitor("DELL U2720Q", 3840)};
  f.cursor_position = {std::nan(""), 1e300};
  f.webview_position = {0, 0};
  f.webview_size = {1280, 959.5};
  return f;
}

TEST(WindowQueryAnswer, Table) {
  const char* kMonitor =
      R"({"name":"DELL U2720Q","position":{"x":3840,"y":0},"scaleFactor":2.0,)"
      R"("size":{"height":2160,"width":3840},)"
      R"("workArea":{"position":{"x":3840,"y":64},"size":{"height":2096,"width":3840}}})";
  const char* kUnnamed =
      R"({"name":null,"position":{"x":0,"y":0},"scaleFactor":2.0,)"
      R"("size":{"height":2160,"width":3840},)"
      R"("workArea":{"position":{"x":0,"y":64},"size":{"height":2096,"width":3840}}})";
  const std::pair<const char*, std::string> cases[] = {
      {"title", R"("Probe \"window\"")"},
      {"inner_position", R"({"x":102,"y":-20})"},
      {"outer_position", R"({"x":100,"y":-60})"},
      {"inner_size", R"({"height":960,"width":1280})"},
      {"outer_size", R"({"height":1000,"width":1280})"},
      {"cursor_position", R"({"x":0,"y":9007199254740991})"},
      {"scale_factor", "2.0"},
      {"theme", R"("dark")"},
      {"is_visible", "true"},
      {"is_maximized", "false"},
      {"is_minimized", "true"},
      {"is_fullscreen", "false"},
      {"is_focused", "true"},
      {"is_decorated", "false"},
      {"is_resizable", "true"},
      {"is_closable", "false"},
      {"is_minimizable", "true"},
      {"is_maximizable", "false"},
      {"is_enabled", "true"},
      {"is_always_on_top", "true"},
      {"current_monitor", kMonitor},
      {"primary_monitor", "null"},
      {"available_monitors", std::string("[") + kUnnamed + "," + kMonitor + "]"},
      {"webview_size", "<not served>"},
      {"activity_name", "<not served>"},
  };
  WindowFacts facts = sample_facts();
  for (const auto& [command, expected] : cases) {
    auto answer = window_query_answer(command, facts);
    EXPECT_EQ(answer ? answer->dump() : "<not served>", expected) << command;
  }
  facts.theme.clear();
  EXPECT_EQ(window_query_answer("theme", facts)->dump(), R"("light")");
}

TEST(WebviewQueryAnswer, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"webview_position", R"({"x":0,"y":0})"},
      {"webview_size", R"({"height":960,"width":1280})"},
      {"inner_size", "<not served>"},
  };
  WindowFacts facts = sample_facts();
  for (const auto& [command, expected] : cases) {
    auto answer = webview_query_answer(command, facts);
    EXPECT_EQ(answer ? answer->dump() : "<not served>", expected) << command;
  }
}

TEST(PointArgs, BothCoordinatesAreRequiredNumbers) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"x":1.5,"y":-3})", "1.5,-3"},
      {R"({"x":0,"y":0,"label":"other"})", "0,0"},
      {R"({"y":2})",
       "invalid args `x` for command `monitor_from_point`: command monitor_from_point missing "
       "required key x"},
      {R"({"x":1})",
       "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
       "required key y"},
      {R"({"x":"1","y":2})",
       "invalid args `x` for command `monitor_from_point`: invalid type: a string, expected a "
       "number"},
      {R"(null)",
       "invalid args `x` for command `monitor_from_point`: command monitor_from_point missing "
       "required key x"},
  };
  for (const auto& [body_text, expected] : cases) {
    json body = json::parse(body_text);
    auto point = point_args(ArgsOf{"monitor_from_point", body});
    char got[64] = {};
    if (point) std::snprintf(got, sizeof got, "%g,%g", point->x, point->y);
    EXPECT_EQ(point ? std::string(got) : point.error(), expected) << body_text;
  }
}

// ---- the commands on a real window (run under tools/with-display.sh) ----

class ProbePage final : public AssetProvider {
 public:
  std::optional<Asset> get(std::string_view path) const override {
    if (path == "/index.html") return Asset{"<html><body>probe</body></html>", "text/html"};
    return std::nullopt;
  }
};

bool wait_until(const std::function<bool()>& condition) {
  for (int i = 0; i < 600; ++i) {  // at most 30 s
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Calls a core command as the page of `caller` would, on the loop thread; the answer
// envelope as JSON.
json call(const App& app, const Window& caller, const std::string& command, json body) {
  auto envelope = std::make_shared<std::string>();
  auto mutex = std::make_shared<std::mutex>();
  auto served = app.run_on_loop([&] {
    Responder responder([envelope, mutex](std::string text) {
      std::lock_guard lock(*mutex);
      *envelope = std::move(text);
    });
    return dispatch_core_command(app, Invoke{command, std::move(body), app, caller, responder, {}});
  });
  if (!served || !*served) ADD_FAILURE() << command << " was not served";
  std::lock_guard lock(*mutex);
  return json::parse(*envelope, nullptr, false);
}

void expect_answer(const App& app, const Window& caller, const std::string& command,
                   const json& body, const json& expected) {
  EXPECT_EQ(call(app, caller, command, body), expected) << command << " " << body.dump();
}

json ok(json value) { return {{"ok", true}, {"v", std::move(value)}}; }
json rejected(std::string text) { return {{"ok", false}, {"e", std::move(text)}}; }

void check_real_window(const App& app) {
  auto main = app.window("main");
  auto side = app.window("side");
  ASSERT_TRUE(main && side);
  if (!wait_until([&] {
        auto f = main->facts();
        return f && f->visible && f->webview_size.width > 1;
      })) {
    FAIL() << "the window never got its size";
  }
  auto facts = main->facts();
  ASSERT_TRUE(facts) << facts.error();
  const double scale = facts->scale_factor;
  ASSERT_GE(scale, 1);
  const json inner = {{"width", std::lround(640 * scale)}, {"height", std::lround(480 * scale)}};
  const json screen = {{"width", 1920}, {"height", 1080}};  // the Xvfb screen

  expect_answer(app, *main, "plugin:window|inner_size", json::object(), ok(inner));
  expect_answer(app, *main, "plugin:webview|webview_size", json::object(), ok(inner));
  expect_answer(app, *main, "plugin:window|title", json::object(), ok("Probe"));
  expect_answer(app, *main, "plugin:window|title", {{"label", "side"}}, ok("Side"));
  expect_answer(app, *side, "plugin:window|is_visible", json::object(), ok(false));
  expect_answer(app, *side, "plugin:window|is_visible", {{"label", "main"}}, ok(true));
  expect_answer(app, *main, "plugin:window|title", {{"label", "nope"}},
                rejected("window not found"));
  expect_answer(app, *main, "plugin:webview|webview_size", {{"label", "nope"}},
                rejected("window not found"));
  expect_answer(app, *main, "plugin:window|title", {{"label", 3u}},
                rejected("invalid args `label` for command `plugin:window|title`: invalid type: "
                         "an unsigned integer, expected a string"));
  expect_answer(app, *main, "plugin:window|get_all_windows", json::object(),
                ok(json::array({"main", "side"})));
  expect_answer(app, *main, "plugin:webview|get_all_webviews", json::object(),
                ok(json::array({json{{"label", "main"}, {"windowLabel", "main"}},
                                json{{"label", "side"}, {"windowLabel", "side"}}})));
  expect_answer(app, *main, "plugin:window|activity_name", json::object(),
                rejected("unsupported on this platform"));
  expect_answer(app, *main, "plugin:webview|internal_toggle_devtools", json::object(),
                rejected("developer tools are not enabled"));
  expect_answer(app, *main, "plugin:window|monitor_from_point", {{"x", -5}, {"y", -5}},
                ok(nullptr));
  expect_answer(app, *main, "plugin:app|identifier", json::object(), ok("test.core"));
  expect_answer(app, *main, "plugin:path|resolve", {{"paths", {"/a", "b"}}}, ok("/a/b"));

  json primary = call(app, *main, "plugin:window|primary_monitor", json::object());
  EXPECT_EQ(primary.value("ok", false), true) << primary.dump();
  EXPECT_EQ(primary["v"]["size"], screen) << primary.dump();
  EXPECT_EQ(call(app, *main, "plugin:window|monitor_from_point", {{"x", 10}, {"y", 10}}), primary);
  EXPECT_EQ(call(app, *main, "plugin:window|current_monitor", json::object()), primary);
  EXPECT_EQ(call(app, *main, "plugin:window|available_monitors", json::object()),
            ok(json::array({primary["v"]})));
  json theme = call(app, *main, "plugin:window|theme", json::object());
  EXPECT_TRUE(theme == ok("light") || theme == ok("dark")) << theme.dump();

  expect_answer(app, *main, "plugin:window|internal_toggle_maximize", json::object(), ok(nullptr));

  // Closing asks through the window system, which knows only windows that were shown.
  ASSERT_TRUE(side->show().ok() && side->close().ok());
  ASSERT_TRUE(wait_until([&] { return !side->is_alive(); })) << "side still alive";
  expect_answer(app, *side, "plugin:window|title", json::object(), rejected("window not found"));
  expect_answer(app, *main, "plugin:window|get_all_windows", json::object(),
                ok(json::array({"main"})));
}

TEST(CoreCommandsOnAWindow, AnswerFromTheRealWindow) {
  if (!std::getenv("TAMZO_TEST_DISPLAY")) GTEST_SKIP() << "needs tools/with-display.sh";
  Context context;
  context.config.identifier = "test.core";
  context.assets = std::make_shared<ProbePage>();
  static const std::uint8_t kPixels[4 * 4 * 4] = {};
  context.default_window_icon = Icon{kPixels, 4, 4};
  std::thread checks;
  Builder builder;
  builder.setup([&checks](const App& app) -> base::Status {
    WindowConfig main;
    main.label = "main";
    main.title = "Probe";
    main.width = 640;
    main.height = 480;
    WindowConfig side;
    side.label = "side";
    side.title = "Side";
    side.visible = false;
    if (auto made = app.create_window(main); !made) return made.failure();
    if (auto made = app.create_window(side); !made) return made.failure();
    checks = std::thread([app] {
      check_real_window(app);
      app.exit(5);
    });
    return base::ok_status();
  });
  auto app = builder.build(std::move(context), make_gtk_backend());
  ASSERT_TRUE(app) << app.error();
  EXPECT_EQ(app->run(), 5);
  checks.join();
}

}  // namespace
}  // namespace fw

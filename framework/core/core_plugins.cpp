/*
 * Holds the list of core plugins that command dispatch searches. Plugins with functions take their
 * names from their own tables, so names and functions share an index; the others have a hand-kept
 * name list and an empty table, which dispatch turns into a rejection. The whole list is built
 * once, and its entries are spans into storage that lives as long as the program.
 */
#include "framework/core/core_plugins.h"

#include <array>
#include <vector>

#include "framework/core/core_commands.h"

namespace fw {
namespace {

// The plugins that are not available: their commands only answer so.
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kMenu[] = {"append",
                                      "create_default",
                                      "get",
                                      "insert",
                                      "is_checked",
                                      "is_enabled",
                                      "items",
                                      "new",
                                      "popup",
                                      "prepend",
                                      "remove",
                                      "remove_at",
                                      "set_accelerator",
                                      "set_as_app_menu",
                                      "set_as_help_menu_for_nsapp",
                                      "set_as_window_menu",
                                      "set_as_windows_menu_for_nsapp",
                                      "set_checked",
                                      "set_enabled",
                                      "set_icon",
                                      "set_text",
                                      "text"};
constexpr std::string_view kTray[] = {"get_by_id",
                                      "new",
                                      "remove_by_id",
                                      "set_icon",
                                      "set_icon_as_template",
                                      "set_icon_with_as_template",
                                      "set_menu",
                                      "set_show_menu_on_left_click",
                                      "set_temp_dir_path",
                                      "set_title",
                                      "set_tooltip",
                                      "set_visible"};

// The names of an available plugin's commands, in its table's order.
std::vector<std::string_view> names_of(std::span<const CoreCommand> table) {
  std::vector<std::string_view> names;
  names.reserve(table.size());
  // Copies the view, not the characters: the text a table entry refers to must outlive this list.
  for (const CoreCommand& command : table) names.push_back(command.name);
  return names;
}

// The five name lists must be declared before `plugins`: members are initialised in declaration
// order, and the spans in `plugins` point into those vectors. A copied object's spans would still
// refer to the vectors of its source.
struct CorePlugins {
  std::vector<std::string_view> path = names_of(path_commands());
  std::vector<std::string_view> event = names_of(event_commands());
  std::vector<std::string_view> window = names_of(window_commands());
  std::vector<std::string_view> webview = names_of(webview_commands());
  std::vector<std::string_view> app = names_of(app_commands());
  // The empty table in the last four entries marks the plugin as unavailable; its names are still
  // needed, so that a known command gets that answer while an unknown one is not found.
  std::array<CorePlugin, 9> plugins = {
      CorePlugin{"path", path, path_commands()},
      CorePlugin{"event", event, event_commands()},
      CorePlugin{"window", window, window_commands()},
      CorePlugin{"webview", webview, webview_commands()},
      CorePlugin{"app", app, app_commands()},
      CorePlugin{"image", kImage, {}},
      CorePlugin{"resources", kResources, {}},
      CorePlugin{"menu", kMenu, {}},
      CorePlugin{"tray", kTray, {}},
  };
};

}  // namespace

std::span<const CorePlugin> core_plugins() {
  // Built by the first call and constant afterwards, so the vectors never reallocate under the
  // returned span.
  static const CorePlugins plugins;
  return plugins.plugins;
}

}  // namespace fw

/*
 * Works in a fixed order: shared state, the address to open, the page script, the window, and last
 * the handlers and the watcher thread, which need the window. A failed window creation is returned
 * to the caller, while a web address that does not parse or a thread that cannot start aborts the
 * process.
 */
#include "src/main/setup_hook.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "scripts/page_script.h"
#include "src/main/addresses.h"
#include "src/main/boot_language.h"
#include "src/main/offline_page.h"
#include "src/main/page_script_compose.h"
#include "src/main/speech_commands.h"
#include "src/main/window_title.h"
#include "src/signin/signed_out_watch.h"
#include "src/signin/start_handoff.h"
#include "src/update/download_slot.h"

namespace tamzo {

fw::WindowAddress main_window_address(const std::string& text) {
  if (!is_web_address_text(text)) return fw::AppPage{"index.html"};
  auto parsed = url::parse(text);
  if (!parsed) {
    std::fputs("invalid start address\n", stderr);
    std::abort();
  }
  return *parsed;
}

fw::WindowConfig main_window_config(const SetupCapture& capture, fw::WindowAddress address,
                                    std::string initialization_script) {
  fw::WindowConfig config;
  config.label = "main";
  config.title = capture.window_title;
  config.address = std::move(address);
  config.width = 1280;
  config.height = 800;
  config.min_width = 480;
  config.min_height = 360;
  config.maximized = true;
  config.visible = true;
  config.initialization_script = std::move(initialization_script);
  return config;
}

base::Status setup_hook(const fw::App& app, const SetupCapture& capture,
                        platform::ProcessStarter& processes) {
  app.manage<UpdateSlot>();
  app.manage<CatalogueSlot>();
  // Must be managed before the hand-off below, which fetches it back with try_state and
  // dereferences the result unchecked.
  app.manage<signin::LockRenewer>();
  app.manage<SpeechStopRun>();

  // Only the window opens the text that comes back; the page script, the offline page's retry and
  // the sign-in watch keep the plain start address.
  const std::string open_text = start_handoff(
      capture.start_address, system_signin_contexts(*app.try_state<signin::LockRenewer>()));
  fw::WindowAddress address = main_window_address(open_text);

  const fw::Config& config = app.context().config;
  std::string boot_language = read_boot_language(
      BootLanguageKeys{config.manufacturer, config.identifier, config.product_name}, processes);

  std::string script =
      compose_page_script(capture.start_address, boot_language, scripts::page_script());
  auto window =
      app.create_window(main_window_config(capture, std::move(address), std::move(script)));
  if (!window) return window.failure();

  if (is_web_address_text(capture.start_address)) {
    fw::Window main = *window;
    // The posted task holds its own copies of the window, heading and address, because it can run
    // after this function has returned; it is mutable so that it can move the strings on.
    app.post([main, heading = window_title(), retry = capture.start_address]() mutable {
      attach_navigation_handler(main, std::move(heading), std::move(retry));
    });
  }

  if (shared_signin_enabled()) {
    fw::Window main = *window;
    (void)main.on_focus_changed(
        [start = capture.start_address](const fw::Window& focused_window, bool focused) {
          signin_focus_handler(focused_window, focused, start);
        });
    try {
      // The detached thread also gets copies, as it may outlive this call. std::thread reports a
      // failed start by throwing, hence the catch.
      std::thread(signin_watcher_thread, main, capture.start_address).detach();
    } catch (const std::system_error&) {
      std::fputs("failed to spawn thread\n", stderr);
      std::abort();
    }
  }
  return base::ok_status();
}

}  // namespace tamzo

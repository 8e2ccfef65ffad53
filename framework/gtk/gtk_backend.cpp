// The GTK 3 + WebKitGTK backend: display, engine set-up, event loop and windows.
#include "framework/gtk/gtk_backend.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>
#include <thread>

#include "framework/gtk/asset_scheme.h"
#include "framework/gtk/gtk_window.h"
#include "framework/gtk/website_data.h"

namespace fw {
namespace {

using gtk::EngineSetup;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

// Expects four bytes per pixel: a 2 by 3 icon needs exactly 24. Anything else, an empty icon
// included, leaves the toolkit's default in place.
void set_default_icon(const Icon& icon) {
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() != std::size_t{icon.width} * icon.height * 4) {
    return;
  }
  // The pixbuf borrows the icon's bytes without copying them, so they must stay in place as long
  // as GTK uses the icon.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_default_icon(pixbuf.get());
}

class GtkBackend final : public Backend {
 public:
  base::Status init(const Context& context, const BackendOptions& options) override {
    // Whichever thread calls init counts as the loop thread from here on, so run_loop belongs on
    // the same one.
    loop_thread_ = std::this_thread::get_id();
    if (!gtk_init_check(nullptr, nullptr)) {
      const char* display = g_getenv("DISPLAY");
      return base::Error{std::string("cannot open the display") +
                         (display ? std::string(" ") + display : std::string())};
    }
    gtk::WebContext web = gtk::make_web_context(context.config.identifier);
    // Not fatal: the context works without its folders, and the user is only told that nothing
    // will persist.
    if (!web.folders) {
      std::fprintf(stderr, "website data and cookies are kept in memory only: %s\n",
                   web.folders.error().c_str());
    }
    engine_.context = std::move(web.context);
    // Has to precede the first window, whose load may use this scheme.
    gtk::register_asset_scheme(engine_.context.get(), context.assets.get());
    set_default_icon(context.default_window_icon);
    engine_.page_api_scripts = options.page_api_scripts;
    // Captures `this`, so the backend must outlive whatever may still answer through the engine
    // set-up.
    engine_.on_loop = [this](std::function<void()> closure) { run_or_post(std::move(closure)); };
    if (!options.trusted_certificate_pem.empty()) {
      GError* raw = nullptr;
      engine_.trusted_certificate.reset(
          g_tls_certificate_new_from_pem(options.trusted_certificate_pem.c_str(), -1, &raw));
      GErrorPtr error(raw);
      // Success is judged by the certificate, not by the error; a PEM text that cannot be read
      // makes the whole init fail.
      if (!engine_.trusted_certificate) {
        return base::Error{std::string("bad trusted certificate: ") +
                           (error ? error->message : "")};
      }
      // Allows the certificate for the hosts known in advance. A window deals with other hosts
      // when their load fails.
      for (const std::string& host : options.trusted_hosts) {
        webkit_web_context_allow_tls_certificate_for_host(
            engine_.context.get(), engine_.trusted_certificate.get(), host.c_str());
      }
    }
    return base::ok_status();
  }

  void run_loop() override { gtk_main(); }

  void quit_loop() override {
    // Posted, so any thread may ask. A request made before run_loop takes effect once the loop
    // starts; the level check covers a closure run while no gtk_main is active, where
    // gtk_main_quit must not be called.
    post([] {
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  }

  void post(std::function<void()> closure) override {
    // GLib carries a single pointer, so the closure moves to the heap; the destroy callback
    // deletes it after its one run, or when the source is removed unrun.
    auto* owned = new std::function<void()>(std::move(closure));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  bool on_loop_thread() const override { return std::this_thread::get_id() == loop_thread_; }

  // Needs a successful init, which fills the engine set-up shared by the windows.
  base::Result<std::unique_ptr<NativeWindow>> create_window(const WindowConfig& config,
                                                            WindowEvents events) override {
    return gtk::GtkWebviewWindow::create(engine_, config, std::move(events));
  }

 private:
  std::thread::id loop_thread_;
  EngineSetup engine_;
};

}  // namespace

std::unique_ptr<Backend> make_gtk_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace fw

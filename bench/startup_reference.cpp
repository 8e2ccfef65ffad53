// The smallest WebKitGTK program that shows a page: the baseline of the start-up benchmark.
// Usage: startup_reference URL CERT.pem [--engine-defaults]
// Trusts CERT.pem for the host of URL, then opens a 1280x800 window that loads URL. Without
// --engine-defaults it makes the two engine settings that the shell makes.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

int Run(const char* url, const char* cert_path, bool engine_defaults) {
  if (!engine_defaults) {
    // The same engine settings the shell chooses when the user has not set them.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  }
  gtk_init(nullptr, nullptr);

  GError* raw_error = nullptr;
  GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, &raw_error);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr) {
    std::fprintf(stderr, "startup_reference: bad URL %s: %s\n", url,
                 raw_error ? raw_error->message : "no host");
    if (raw_error) g_error_free(raw_error);
    if (uri) g_uri_unref(uri);
    return 2;
  }
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(cert_path, &raw_error);
  if (certificate == nullptr) {
    std::fprintf(stderr, "startup_reference: cannot read %s: %s\n", cert_path, raw_error->message);
    g_error_free(raw_error);
    g_uri_unref(uri);
    return 2;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate,
                                                    g_uri_get_host(uri));
  g_object_unref(certificate);
  g_uri_unref(uri);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool engine_defaults = argc == 4 && std::string_view(argv[3]) == "--engine-defaults";
  if (argc != 3 && !engine_defaults) {
    std::fprintf(stderr, "usage: %s URL CERT.pem [--engine-defaults]\n",
                 argc > 0 ? argv[0] : "startup_reference");
    return 2;
  }
  return Run(argv[1], argv[2], engine_defaults);
}

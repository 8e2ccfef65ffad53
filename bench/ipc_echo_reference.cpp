// The engine's floors for the IPC benchmarks: a bare WebKitGTK window whose pages post to a
// script message handler with reply named "echo", or POST to "echo://ipc/", a bare handler
// of a custom scheme (secure and CORS-enabled, as the shell's own scheme is).
// Usage: ipc_echo_reference URL CERT.pem
// Each message is read whole (a script message as text, as the shell reads its messages; a
// request body to its end) and answered with the envelope {"ok":true,"v":null}: as a string,
// or as a small JSON response.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kHandlerName = "echo";
constexpr const char* kScheme = "echo";
constexpr const char* kEnvelope = "{\"ok\":true,\"v\":null}";

gboolean OnMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer) {
  if (jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    g_free(text);
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), kEnvelope);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (body != nullptr) {
    char sink[64 * 1024];
    while (g_input_stream_read(body, sink, sizeof sink, nullptr, nullptr) > 0) {
    }
    g_object_unref(body);
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(kEnvelope, -1, nullptr);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(std::strlen(kEnvelope)));
  webkit_uri_scheme_response_set_content_type(response, "application/json");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Trusts the certificate at `cert_path` for the host of `url`.
bool TrustCertificate(const char* url, const char* cert_path) {
  GError* error = nullptr;
  GUri* uri = g_uri_parse(url, G_URI_FLAGS_NONE, &error);
  if (uri == nullptr || g_uri_get_host(uri) == nullptr) {
    std::fprintf(stderr, "ipc_echo_reference: bad URL %s: %s\n", url,
                 error ? error->message : "no host");
    if (error) g_error_free(error);
    if (uri) g_uri_unref(uri);
    return false;
  }
  GTlsCertificate* certificate = g_tls_certificate_new_from_file(cert_path, &error);
  if (certificate == nullptr) {
    std::fprintf(stderr, "ipc_echo_reference: cannot read %s: %s\n", cert_path, error->message);
    g_error_free(error);
    g_uri_unref(uri);
    return false;
  }
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_context_get_default(), certificate,
                                                    g_uri_get_host(uri));
  g_object_unref(certificate);
  g_uri_unref(uri);
  return true;
}

int Run(const char* url, const char* cert_path) {
  // The same engine settings the shell chooses when the user has not set them.
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  gtk_init(nullptr, nullptr);
  if (!TrustCertificate(url, cert_path)) return 2;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  gchar* signal = g_strconcat("script-message-with-reply-received::", kHandlerName, nullptr);
  g_signal_connect(scripts, signal, G_CALLBACK(OnMessage), nullptr);
  g_free(signal);
  webkit_user_content_manager_register_script_message_handler_with_reply(scripts, kHandlerName,
                                                                         nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(scripts);
  g_object_unref(scripts);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URL CERT.pem\n", argc > 0 ? argv[0] : "ipc_echo_reference");
    return 2;
  }
  return Run(argv[1], argv[2]);
}

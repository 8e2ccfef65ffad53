/*
 * Answers the web engine's requests on the framework's scheme. Each request is offered to
 * serve_ipc_request first, and only one it declines is looked up among the application's assets.
 */
#include "framework/gtk/asset_scheme.h"

#include <string>

#include "framework/gtk/gobject_ptr.h"
#include "framework/gtk/gtk_window.h"

namespace fw::gtk {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  if (serve_ipc_request(request)) return;
  const auto* provider = static_cast<const AssetProvider*>(data);
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  std::optional<Asset> asset;
  // The provider is asked with a leading slash in every case: "index.html" is looked up as
  // "/index.html".
  if (provider && path) asset = provider->get(*path == '/' ? path : std::string("/") + path);
  if (!asset) {
    GErrorPtr error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found: %s", path ? path : ""));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The engine reads the stream after this function has returned, so the bytes move to a heap
  // string that the GBytes deletes when its last reference goes.
  auto* bytes = new std::string(std::move(asset->bytes));
  GBytes* body = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  gint64 size = static_cast<gint64>(g_bytes_get_size(body));
  g_bytes_unref(body);
  webkit_uri_scheme_request_finish(request, stream.get(), size, asset->mime_type.c_str());
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const AssetProvider* provider) {
  // No destroy function is given: the provider stays the caller's.
  webkit_web_context_register_uri_scheme(context, kAssetScheme.data(), serve,
                                         const_cast<AssetProvider*>(provider), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kAssetScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAssetScheme.data());
}

}  // namespace fw::gtk

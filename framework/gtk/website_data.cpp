/*
 * Builds the web context that decides where pages keep their data. It derives a data and a cache
 * folder from the identifier and creates both. If either fails, the context works in memory only
 * and the error travels back beside it in the result.
 */
#include "framework/gtk/website_data.h"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace fw::gtk {
namespace {

// An existing folder counts as success; the owner-only mode applies just to folders created here.
base::Status make_folder(const std::string& path) {
  if (g_mkdir_with_parents(path.c_str(), 0700) == 0) return base::ok_status();
  return base::Error{"cannot create " + path + ": " + std::strerror(errno)};
}

std::string path_in(const char* base, std::string_view identifier) {
  gchar* path = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

}  // namespace

WebContext make_web_context(std::string_view identifier) {
  const std::string data = path_in(g_get_user_data_dir(), identifier);
  const std::string cache = path_in(g_get_user_cache_dir(), identifier);
  WebContext out;
  out.folders = make_folder(data);
  // Tried only after the first succeeded, so the first error is the one kept.
  if (out.folders) out.folders = make_folder(cache);
  if (!out.folders) {
    GObjectPtr<WebKitWebsiteDataManager> memory(webkit_website_data_manager_new_ephemeral());
    out.context.reset(webkit_web_context_new_with_website_data_manager(memory.get()));
    return out;
  }
  GObjectPtr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  out.context.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
  const std::string cookies = path_in(data.c_str(), "cookies.sqlite");
  // WebKit holds cookies in memory unless given a storage file.
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(manager.get()), cookies.c_str(),
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return out;
}

}  // namespace fw::gtk

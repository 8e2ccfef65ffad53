#include "shared-signin/curl_library.h"

#include <dlfcn.h>

namespace tamzo::signin {
namespace {

template <typename Function>
bool find_function(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

}  // namespace

std::optional<CurlLibrary> open_curl_library(const char* file) {
  // Never unloaded: the handle is given back at once, the functions stay valid.
  void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return std::nullopt;
  CurlLibrary curl;
  const bool complete = find_function(library, "curl_global_init", curl.global_init) &&
                        find_function(library, "curl_easy_init", curl.easy_init) &&
                        find_function(library, "curl_easy_setopt", curl.easy_setopt) &&
                        find_function(library, "curl_easy_getinfo", curl.easy_getinfo) &&
                        find_function(library, "curl_easy_perform", curl.easy_perform) &&
                        find_function(library, "curl_easy_cleanup", curl.easy_cleanup) &&
                        find_function(library, "curl_slist_append", curl.slist_append) &&
                        find_function(library, "curl_slist_free_all", curl.slist_free_all);
  ::dlclose(library);
  if (!complete) return std::nullopt;
  return curl;
}

}  // namespace tamzo::signin

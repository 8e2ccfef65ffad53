// The libcurl functions that the sign-in client calls, looked up when the first request is
// made: a program start that sends no request does not load libcurl and its dependencies.
#pragma once

#include <curl/curl.h>

#include <optional>

namespace tamzo::signin {

struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The functions of the library `file` (a name the dynamic loader looks up, or a path);
// nothing when it cannot be loaded or lacks one of them. A library once loaded stays loaded
// for the rest of the process, so later calls find it at once.
std::optional<CurlLibrary> open_curl_library(const char* file);

}  // namespace tamzo::signin

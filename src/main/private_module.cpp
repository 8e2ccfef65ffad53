#include "src/main/private_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace tamzo {

ModuleEntry load_private_module(std::string_view file, const char* entry, std::string_view what) {
  std::string path(4096, '\0');
  const ssize_t size = ::readlink("/proc/self/exe", path.data(), path.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= path.size()) {
    return {nullptr, "cannot find the running executable"};
  }
  path.resize(static_cast<std::size_t>(size));
  path.erase(path.rfind('/') + 1);
  path += file;
  // Lazy, as the loader binds a program's own libraries: binding every function of the
  // libraries that allow later binding up front would lengthen the start by about 5 ms.
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (handle == nullptr) {
    return {nullptr, "cannot load the " + std::string(what) + ": " + ::dlerror()};
  }
  void* found = ::dlsym(handle, entry);
  if (found == nullptr) return {nullptr, "no entry in the " + std::string(what) + ": " + path};
  return {found, {}};
}

void fail_to_load(const std::string& what) {
  std::fprintf(stderr, "error while running tamzo desktop shell: %s\n", what.c_str());
  std::abort();
}

}  // namespace tamzo

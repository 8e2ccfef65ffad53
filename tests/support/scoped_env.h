// Sets (or unsets, given nullopt) an environment variable for the lifetime of the object.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace tamzo_test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

  std::string name_;
  std::optional<std::string> old_;
};

// PATH with `folder` before what it held, for as long as the answer lives.
inline ScopedEnv path_first(const std::filesystem::path& folder) {
  std::string value = folder.string();
  if (const char* old = std::getenv("PATH")) {
    value += ':';
    value += old;
  }
  return ScopedEnv("PATH", value);
}

}  // namespace tamzo_test

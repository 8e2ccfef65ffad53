/*
 * Works out a per-user directory from environment variables and makes it ready for use. The path
 * comes from signin_environment through signin_dir_for, which also records whether the result lies
 * in the shared temporary directory. That flag steers the rest: ownership and mode are inspected
 * for such a directory alone, while one named by the other two variables is taken as it is.
 * Nothing is cached, so a changed environment shows in the next call.
 */
#include "shared-signin/signin_dir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/utf8.h"
#include "platform/unique_fd.h"

namespace tamzo::signin {
namespace {

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// An empty variable counts as unset, so the choice falls through to the next source.
bool set_and_not_empty(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty();
}

base::Error system_error(int code) { return base::Error{std::system_category().message(code)}; }

// Checks the directory at `path` through a descriptor, so that what is checked is what is
// changed: a real directory (not a symbolic link) owned by this user, made 0700 when group or
// others may write it.
base::Status make_own_dir_private(const std::filesystem::path& path) {
  const platform::UniqueFd dir(
      ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid()) {
    const int error = errno;
    if (error == ELOOP) return base::Error{"the sign-in directory is a symbolic link"};
    // ENOTDIR means the name is taken by something else, so the text reported is that of EEXIST.
    return system_error(error == ENOTDIR ? EEXIST : error);
  }
  struct stat status {};
  if (::fstat(dir.get(), &status) != 0) return system_error(errno);
  if (status.st_uid != ::geteuid()) {
    return base::Error{"the sign-in directory belongs to another user"};
  }
  // Only the write bits of group and others count: 0755 stays as it is, 0775 becomes 0700.
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && ::fchmod(dir.get(), 0700) != 0) {
    return system_error(errno);
  }
  return base::ok_status();
}

}  // namespace

std::uint32_t fnv1a_low32(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : bytes) {
    // Without the cast, a byte from 0x80 up could be sign-extended and flip the upper bits of the
    // hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return static_cast<std::uint32_t>(hash & 0xffffffffULL);
}

std::string signin_dir_name(const std::optional<std::string>& home) {
  std::string_view bytes;
  // With HOME unset or not UTF-8 the hash runs over no bytes and keeps its start value, which
  // gives "tamzo-signin-84222325".
  if (home.has_value() && base::is_utf8(*home)) bytes = *home;
  char digits[9] = {};
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(fnv1a_low32(bytes)));
  return "tamzo-signin-" + std::string(digits, 8);
}

SigninDir signin_dir_for(const SigninEnvironment& environment) {
  if (set_and_not_empty(environment.signin_dir)) {
    return SigninDir{std::filesystem::path(*environment.signin_dir), false};
  }
  const std::string name = signin_dir_name(environment.home);
  if (set_and_not_empty(environment.runtime_dir)) {
    return SigninDir{std::filesystem::path(*environment.runtime_dir) / name, false};
  }
  return SigninDir{environment.temp_dir / name, true};
}

SigninEnvironment signin_environment() {
  SigninEnvironment environment;
  environment.signin_dir = environment_value("TAMZO_SIGNIN_DIR");
  environment.runtime_dir = environment_value("XDG_RUNTIME_DIR");
  environment.home = environment_value("HOME");
  std::error_code error;
  environment.temp_dir = std::filesystem::temp_directory_path(error);
  // A failed lookup is not passed on, so temp_dir is never empty.
  if (error || environment.temp_dir.empty()) environment.temp_dir = "/tmp";
  return environment;
}

SigninDir shared_signin_dir() { return signin_dir_for(signin_environment()); }

base::Status prepare_signin_dir(const SigninDir& dir) {
  std::error_code error;
  if (!dir.in_shared_temp) {
    std::filesystem::create_directories(dir.path, error);
    if (error) return base::Error{error.message()};
    return base::ok_status();
  }
  const std::filesystem::path parent = dir.path.parent_path();
  if (!parent.empty()) {
    std::filesystem::create_directories(parent, error);
    if (error) return base::Error{error.message()};
  }
  // EEXIST is no failure, because the next call judges whatever already stands at that name.
  if (::mkdir(dir.path.c_str(), 0700) != 0 && errno != EEXIST) return system_error(errno);
  return make_own_dir_private(dir.path);
}

bool signin_dir_is_trusted(const SigninDir& dir) {
  return !dir.in_shared_temp || make_own_dir_private(dir.path).ok();
}

}  // namespace tamzo::signin

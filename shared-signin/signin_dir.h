// Where the sign-in directory of the maker's desktop apps is, and making it ready for use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tamzo::signin {

struct SigninDir {
  std::filesystem::path path;
  // True when the directory lies in the temporary directory, which all users share: it is
  // then kept at mode 0700 and must be a real directory owned by this user.
  bool in_shared_temp = false;
};

// The inputs of the directory rule, as read from the environment.
struct SigninEnvironment {
  std::optional<std::string> signin_dir;   // TAMZO_SIGNIN_DIR
  std::optional<std::string> runtime_dir;  // XDG_RUNTIME_DIR
  std::optional<std::string> home;         // HOME
  std::filesystem::path temp_dir;          // the system's temporary directory
};

// The low 32 bits of the 64-bit FNV-1a hash of `bytes`.
std::uint32_t fnv1a_low32(std::string_view bytes);

// "tamzo-signin-" and eight lower-case hex digits of the hash of HOME (valid UTF-8 only;
// otherwise of no bytes).
std::string signin_dir_name(const std::optional<std::string>& home);

// The directory rule: TAMZO_SIGNIN_DIR when set and not empty, unchanged; otherwise
// XDG_RUNTIME_DIR (when set and not empty) or the temporary directory, joined with the name.
SigninDir signin_dir_for(const SigninEnvironment& environment);

// The environment of this process: TAMZO_SIGNIN_DIR, XDG_RUNTIME_DIR, HOME, and TMPDIR or
// /tmp as the temporary directory.
SigninEnvironment signin_environment();

// The sign-in directory for this process, worked out afresh; never fails, creates nothing.
SigninDir shared_signin_dir();

// Creates the directory with all missing parents (an existing one is fine). In the shared
// temporary directory the last component is made with mode 0700, one of this user that group
// or others may write is made 0700, and one that is a symbolic link, not a directory, or owned
// by another user is refused. The error is the system's text.
base::Status prepare_signin_dir(const SigninDir& dir);

// False when the directory lies in the shared temporary directory and is not a real
// directory owned by this user (or is missing); true otherwise. Creates nothing, but makes
// such a directory 0700 when group or others may write it, as prepare_signin_dir does.
bool signin_dir_is_trusted(const SigninDir& dir);

}  // namespace tamzo::signin

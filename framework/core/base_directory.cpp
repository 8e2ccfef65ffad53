/*
 * Turns the number a page passes into a directory path for the current user. The number is
 * range-checked into the enum first; plain() then finds the user-level folder, and
 * base_directory_path appends the identifier for the App* kinds. Failures travel as base::Result
 * errors, so the first one met is the one the caller sees.
 */
#include "framework/core/base_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <glib.h>

#include "framework/core/path_ops.h"

namespace fw {
namespace {

// GLib returns null for a user directory that is not configured; null and empty text both become
// an error.
base::Result<std::string> present(const char* path, std::string_view what) {
  if (path == nullptr || *path == '\0') {
    return base::Error{"the " + std::string(what) + " directory is not set for this user"};
  }
  return std::string(path);
}

base::Result<std::string> special(GUserDirectory which, std::string_view what) {
  return present(g_get_user_special_dir(which), what);
}

// Passes an incoming error on unchanged, so calls nest without a check at each level.
base::Result<std::string> under(base::Result<std::string> base, std::string_view child) {
  if (!base) return base;
  const std::string parts[] = {*base, std::string(child)};
  return path_ops::join(parts);
}

base::Result<std::string> program_folder() {
  std::error_code error;
  // With the error_code overload a failed read is reported here instead of thrown.
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return base::Error{"the folder of the running program is unknown"};
  return program.parent_path().string();
}

base::Result<std::string> executable_folder() {
  const char* bin = std::getenv("XDG_BIN_HOME");
  // A relative value is ignored like an unset one, and the home fallback applies.
  if (bin != nullptr && path_ops::is_absolute(bin)) return std::string(bin);
  return under(present(g_get_home_dir(), "home"), ".local/bin");
}

// App* kinds share a case with their user-level folder; the identifier is not added here.
base::Result<std::string> plain(BaseDirectory directory) {
  switch (directory) {
    case BaseDirectory::kAudio:
      return special(G_USER_DIRECTORY_MUSIC, "audio");
    case BaseDirectory::kCache:
    case BaseDirectory::kAppCache:
      return present(g_get_user_cache_dir(), "cache");
    case BaseDirectory::kConfig:
    case BaseDirectory::kAppConfig:
      return present(g_get_user_config_dir(), "config");
    case BaseDirectory::kData:
    case BaseDirectory::kLocalData:
    case BaseDirectory::kAppData:
    case BaseDirectory::kAppLocalData:
    case BaseDirectory::kAppLog:
      return present(g_get_user_data_dir(), "data");
    case BaseDirectory::kDocument:
      return special(G_USER_DIRECTORY_DOCUMENTS, "document");
    case BaseDirectory::kDownload:
      return special(G_USER_DIRECTORY_DOWNLOAD, "download");
    case BaseDirectory::kPicture:
      return special(G_USER_DIRECTORY_PICTURES, "picture");
    case BaseDirectory::kPublic:
      return special(G_USER_DIRECTORY_PUBLIC_SHARE, "public");
    case BaseDirectory::kVideo:
      return special(G_USER_DIRECTORY_VIDEOS, "video");
    case BaseDirectory::kResource:
      return program_folder();
    case BaseDirectory::kTemp:
      return present(g_get_tmp_dir(), "temporary");
    case BaseDirectory::kDesktop:
      return special(G_USER_DIRECTORY_DESKTOP, "desktop");
    case BaseDirectory::kExecutable:
      return executable_folder();
    case BaseDirectory::kFont:
      return under(present(g_get_user_data_dir(), "data"), "fonts");
    case BaseDirectory::kHome:
      return present(g_get_home_dir(), "home");
    case BaseDirectory::kRuntime:
      return present(g_get_user_runtime_dir(), "runtime");
    case BaseDirectory::kTemplate:
      return special(G_USER_DIRECTORY_TEMPLATES, "template");
  }
  return base::Error{"unknown base directory"};
}

// Relies on the enum order: kAppConfig (13) to kAppLog (17) must stay contiguous, with no other
// kind between them.
bool of_the_app(BaseDirectory directory) {
  return directory >= BaseDirectory::kAppConfig && directory <= BaseDirectory::kAppLog;
}

}  // namespace

std::optional<BaseDirectory> base_directory_from_id(std::uint64_t id) {
  // Compared at full width before the cast: narrowed to the enum's 8 bits, 257 would turn into 1,
  // kAudio.
  if (id < static_cast<std::uint64_t>(BaseDirectory::kAudio) ||
      id > static_cast<std::uint64_t>(BaseDirectory::kTemplate)) {
    return std::nullopt;
  }
  return static_cast<BaseDirectory>(id);
}

base::Result<std::string> base_directory_path(BaseDirectory directory,
                                              std::string_view identifier) {
  base::Result<std::string> base = plain(directory);
  if (!base || !of_the_app(directory)) return base;
  if (identifier.empty()) return base::Error{"the application has no identifier"};
  base = under(std::move(base), identifier);
  // The log folder sits inside the identifier's folder, so this step must follow the one above:
  // data, then identifier, then "logs".
  if (directory == BaseDirectory::kAppLog) base = under(std::move(base), "logs");
  return base;
}

}  // namespace fw

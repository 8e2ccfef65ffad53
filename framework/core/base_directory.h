// The base directories of plugin:path|resolve_directory, by the numbers pages pass, and
// where they are for the current user (XDG base and user directories, through GLib).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace fw {

// App* directories are the matching user directory with the application identifier
// appended; AppLog is AppLocalData's "logs". Linux has no separate local data, so
// LocalData is Data. Resource is the folder of the running program; Executable is
// $XDG_BIN_HOME, else ~/.local/bin; Font is Data's "fonts"; Temp is TMPDIR, else /tmp.
enum class BaseDirectory : std::uint8_t {
  kAudio = 1,
  kCache,
  kConfig,
  kData,
  kLocalData,
  kDocument,
  kDownload,
  kPicture,
  kPublic,
  kVideo,
  kResource,
  kTemp,
  kAppConfig,
  kAppData,
  kAppLocalData,
  kAppCache,
  kAppLog,
  kDesktop,
  kExecutable,
  kFont,
  kHome,
  kRuntime,
  kTemplate,
};

std::optional<BaseDirectory> base_directory_from_id(std::uint64_t id);

// The directory's path. An error when the user has no such directory (a user directory
// that is not configured) or, for App* ones, when `identifier` is empty.
base::Result<std::string> base_directory_path(BaseDirectory directory, std::string_view identifier);

}  // namespace fw

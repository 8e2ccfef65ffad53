// Where the remote-desktop engine is looked for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tamzo::remote {

// The places that the search starts from. An unset member takes its candidates out.
struct EnginePlaces {
  std::optional<std::filesystem::path> executable;  // the running program's file
  std::optional<std::string> program_files;         // ProgramFiles
  std::optional<std::string> program_w6432;         // ProgramW6432
};

// The places of this process: its executable (when it can be read), and the environment
// variables ProgramFiles and ProgramW6432 when they are set and well-formed UTF-8.
EnginePlaces engine_places_of_this_process();

// The candidates in the order they are tried: "engine/tamzoremotedesktop.exe" in the
// executable's folder, then "TamzoRemoteDesktop/TamzoRemoteDesktop.exe" and
// "TamzoRemoteDesktop/tamzoremotedesktop.exe" under ProgramFiles, then the same two under
// ProgramW6432.
std::vector<std::filesystem::path> engine_candidates(const EnginePlaces& places);

// The first candidate that exists and is a regular file (links followed).
std::optional<std::filesystem::path> remote_engine_path(const EnginePlaces& places);

}  // namespace tamzo::remote

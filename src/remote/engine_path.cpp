#include "src/remote/engine_path.h"

#include <cstdlib>
#include <system_error>

#include "base/utf8.h"
#include "platform/current_executable.h"

namespace tamzo::remote {
namespace {

std::optional<std::string> unicode_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !base::is_utf8(value)) return std::nullopt;
  return std::string(value);
}

void add_program_files_candidates(const std::optional<std::string>& folder,
                                  std::vector<std::filesystem::path>& candidates) {
  if (!folder) return;
  const std::filesystem::path base = std::filesystem::path(*folder) / "TamzoRemoteDesktop";
  candidates.push_back(base / "TamzoRemoteDesktop.exe");
  candidates.push_back(base / "tamzoremotedesktop.exe");
}

}  // namespace

EnginePlaces engine_places_of_this_process() {
  EnginePlaces places;
  if (auto executable = platform::current_executable()) places.executable = executable.value();
  places.program_files = unicode_variable("ProgramFiles");
  places.program_w6432 = unicode_variable("ProgramW6432");
  return places;
}

std::vector<std::filesystem::path> engine_candidates(const EnginePlaces& places) {
  std::vector<std::filesystem::path> candidates;
  if (places.executable && places.executable->has_parent_path()) {
    candidates.push_back(places.executable->parent_path() / "engine" / "tamzoremotedesktop.exe");
  }
  add_program_files_candidates(places.program_files, candidates);
  add_program_files_candidates(places.program_w6432, candidates);
  return candidates;
}

std::optional<std::filesystem::path> remote_engine_path(const EnginePlaces& places) {
  for (const std::filesystem::path& candidate : engine_candidates(places)) {
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
  }
  return std::nullopt;
}

}  // namespace tamzo::remote

#include "src/remote/engine_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/remote/remote_fixture.h"
#include "tests/support/scratch_dir.h"

namespace tamzo::remote {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBeside = "bin/engine/tamzoremotedesktop.exe";
constexpr const char* kFilesUpper = "pf/TamzoRemoteDesktop/TamzoRemoteDesktop.exe";
constexpr const char* kFilesLower = "pf/TamzoRemoteDesktop/tamzoremotedesktop.exe";
constexpr const char* kW6432Upper = "pw/TamzoRemoteDesktop/TamzoRemoteDesktop.exe";
constexpr const char* kW6432Lower = "pw/TamzoRemoteDesktop/tamzoremotedesktop.exe";

enum class Kind { kFile, kFolder, kLinkToFile, kDanglingLink };

struct Entry {
  const char* path;
  Kind kind;
};

TEST(RemoteEnginePath, FirstExistingRegularFileInCandidateOrder) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* executable;  // relative to the scratch folder; nullptr: unknown
    bool program_files;      // "pf" is set as ProgramFiles
    bool program_w6432;      // "pw" is set as ProgramW6432
    const char* expected;    // nullptr: no engine
  };
  const Case cases[] = {
      {"nothing installed", {}, "bin/tamzo", true, true, nullptr},
      {"beside the program", {{kBeside, Kind::kFile}}, "bin/tamzo", true, true, kBeside},
      {"beside wins over Program Files",
       {{kBeside, Kind::kFile}, {kFilesUpper, Kind::kFile}, {kW6432Upper, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kBeside},
      {"mixed-case name before lower-case name",
       {{kFilesUpper, Kind::kFile}, {kFilesLower, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kFilesUpper},
      {"lower-case name under ProgramFiles",
       {{kFilesLower, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kFilesLower},
      {"ProgramFiles before ProgramW6432",
       {{kFilesLower, Kind::kFile}, {kW6432Upper, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kFilesLower},
      {"only under ProgramW6432",
       {{kW6432Lower, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kW6432Lower},
      {"ProgramW6432 without ProgramFiles",
       {{kW6432Upper, Kind::kFile}},
       nullptr,
       false,
       true,
       kW6432Upper},
      {"unset ProgramFiles is not searched",
       {{kFilesUpper, Kind::kFile}},
       "bin/tamzo",
       false,
       true,
       nullptr},
      {"unknown executable skips the folder beside it",
       {{kBeside, Kind::kFile}, {kW6432Upper, Kind::kFile}},
       nullptr,
       true,
       true,
       kW6432Upper},
      {"a folder is not an engine",
       {{kBeside, Kind::kFolder}, {kFilesUpper, Kind::kFolder}, {kFilesLower, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kFilesLower},
      {"a link to a file is followed",
       {{kBeside, Kind::kLinkToFile}},
       "bin/tamzo",
       true,
       true,
       kBeside},
      {"a dangling link is skipped",
       {{kBeside, Kind::kDanglingLink}, {kW6432Upper, Kind::kFile}},
       "bin/tamzo",
       true,
       true,
       kW6432Upper},
  };
  for (const Case& c : cases) {
    tamzo_test::ScratchDir dir;
    const fs::path target = dir.write("elsewhere/engine-file", "x");
    for (const Entry& entry : c.entries) {
      const fs::path path = dir.path() / entry.path;
      fs::create_directories(path.parent_path());
      switch (entry.kind) {
        case Kind::kFile:
          dir.write(entry.path, "#!/bin/sh\n", 0755);
          break;
        case Kind::kFolder:
          fs::create_directories(path);
          break;
        case Kind::kLinkToFile:
          fs::create_symlink(target, path);
          break;
        case Kind::kDanglingLink:
          fs::create_symlink(dir.path() / "missing", path);
          break;
      }
    }
    EnginePlaces places;
    if (c.executable != nullptr) places.executable = dir.path() / c.executable;
    if (c.program_files) places.program_files = (dir.path() / "pf").string();
    if (c.program_w6432) places.program_w6432 = (dir.path() / "pw").string();

    const std::optional<fs::path> found = remote_engine_path(places);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found.has_value()) << c.name << ": found " << found->string();
    } else {
      EXPECT_TRUE(found.has_value()) << c.name;
      if (!found.has_value()) continue;
      EXPECT_EQ(*found, dir.path() / c.expected) << c.name;
    }
  }
}

TEST(RemoteEnginePath, CandidatesJoinTheFolderValues) {
  EnginePlaces places;
  places.executable = "/opt/tamzo/tamzo-fenwardesk";
  places.program_files = "/srv/Program Files/";  // a trailing separator is not doubled
  places.program_w6432 = "/srv/pw";
  const std::vector<fs::path> expected = {
      "/opt/tamzo/engine/tamzoremotedesktop.exe",
      "/srv/Program Files/TamzoRemoteDesktop/TamzoRemoteDesktop.exe",
      "/srv/Program Files/TamzoRemoteDesktop/tamzoremotedesktop.exe",
      "/srv/pw/TamzoRemoteDesktop/TamzoRemoteDesktop.exe",
      "/srv/pw/TamzoRemoteDesktop/tamzoremotedesktop.exe",
  };
  EXPECT_EQ(engine_candidates(places), expected);
  places.executable = "tamzo-fenwardesk";  // no parent folder
  EXPECT_EQ(engine_candidates(places).size(), 4u);
}

TEST(EnginePlacesOfThisProcess, ReadsTheExecutableAndWellFormedVariables) {
  struct Case {
    const char* name;
    std::optional<std::string> program_files;
    std::optional<std::string> program_w6432;
  };
  const Case cases[] = {
      {"both set", "/srv/Program Files", "/srv/Program Files (x86)"},
      {"both unset", std::nullopt, std::nullopt},
      {"ill-formed UTF-8 counts as unset", "/srv/\xff", "/srv/caf\xc3\xa9"},
      {"empty values are set", "", ""},
  };
  const fs::path self = fs::read_symlink("/proc/self/exe");
  for (const Case& c : cases) {
    tamzo_test::ScopedEnv files("ProgramFiles", c.program_files);
    tamzo_test::ScopedEnv w6432("ProgramW6432", c.program_w6432);
    const EnginePlaces places = engine_places_of_this_process();
    EXPECT_EQ(places.executable, std::optional<fs::path>(self)) << c.name;
    const auto expected = [](const std::optional<std::string>& value) {
      return value && value->find('\xff') == std::string::npos ? value : std::nullopt;
    };
    EXPECT_EQ(places.program_files, expected(c.program_files)) << c.name;
    EXPECT_EQ(places.program_w6432, expected(c.program_w6432)) << c.name;
  }
}

}  // namespace
}  // namespace tamzo::remote

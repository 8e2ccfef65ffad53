#include "src/tirvan/catalogue_install.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/process.h"
#include "platform/program_path.h"
#include "tests/support/codesign_material.h"
#include "tests/support/recording_starter.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Command;
using tamzo_test::kCodesignMaterial;
using tamzo_test::ScopedEnv;
using tamzo_test::StartKind;

const fs::path kStandIns = TAMZO_STAND_INS_DIR;

platform::CodeSignaturePolicy test_policy() {
  return {kCodesignMaterial / "ca.pem", "Tamzo Test Publisher"};
}

// What the slot claims against what lies on disk; check_run turns it into a path, a total, a
// received count and file contents.
enum class Download {
  kComplete,      // size, total and received agree
  kTotalUnknown,  // total 0
  kReceivedShort,
  kTotalOther,
  kEmpty,
  kMissing,  // the file was deleted behind the slot's back
  kNotArmed,
  kPoisoned,
};
// The start expected. kInstaller and kMsiexec mean that one was attempted, even if cmd could not
// be started.
enum class Runs { kNothing, kInstaller, kMsiexec };
enum class After { kDeleted, kKept };

// The defaults describe a run that succeeds, so a case names just what differs from it.
struct RunCase {
  const char* what;
  const char* name = "Setup.exe";
  const char* source = "signed/publisher.exe";  // in the test material
  Download download = Download::kComplete;
  const char* kind = nullptr;
  const char* cmd_exit = "0";
  bool cmd_on_path = true;
  Runs runs = Runs::kInstaller;
  const char* answer = R"({"exit":0})";
  const char* error = nullptr;  // the error answered instead
  // kDeleted expects the download folder to be empty afterwards, kKept expects the file under its
  // first name with its first bytes.
  After after = After::kDeleted;
};

constexpr RunCase kRunCases[] = {
    {.what = "an .exe runs as the path and /S"},
    // A Linux exit status has 8 bits, so 3010 or 1603 cannot come back from a stand-in.
    {.what = "cmd's exit code is answered", .cmd_exit = "194", .answer = R"({"exit":194})"},
    {.what = "size unknown at begin", .download = Download::kTotalUnknown},
    {.what = "an MSI kind given for an .exe", .kind = "msi"},
    {.what = "Setup.MSI runs through msiexec",
     .name = "Setup.MSI",
     .cmd_exit = "67",
     .runs = Runs::kMsiexec,
     .answer = R"({"exit":67})"},
    {.what = "setup.exe.msi runs through msiexec", .name = "setup.exe.msi", .runs = Runs::kMsiexec},
    {.what = "setup.msi.exe runs as the path and /S", .name = "setup.msi.exe"},
    {.what = "cmd cannot be started",
     .cmd_on_path = false,
     .error = "No such file or directory",
     .after = After::kKept},
    {.what = "unsigned",
     .source = "unsigned.exe",
     .runs = Runs::kNothing,
     .error = "signature check failed: no signature"},
    {.what = "signed by another publisher",
     .source = "signed/other.exe",
     .runs = Runs::kNothing,
     .error = "signature check failed: other publisher"},
    {.what = "signed under an untrusted authority",
     .source = "signed/rogue.exe",
     .runs = Runs::kNothing,
     .error = "signature check failed: untrusted chain"},
    {.what = "an .appimage carries no signature",
     .name = "tool.appimage",
     .runs = Runs::kNothing,
     .error = "signature check failed: not an .exe or .msi file"},
    {.what = "fewer bytes received than the file holds",
     .download = Download::kReceivedShort,
     .runs = Runs::kNothing,
     .error = "incomplete download"},
    {.what = "announced total other than received",
     .download = Download::kTotalOther,
     .runs = Runs::kNothing,
     .error = "incomplete download"},
    {.what = "zero bytes",
     .download = Download::kEmpty,
     .runs = Runs::kNothing,
     .error = "incomplete download"},
    {.what = "file deleted behind the slot's back",
     .download = Download::kMissing,
     .runs = Runs::kNothing,
     .error = "incomplete download"},
    {.what = "nothing downloaded",
     .download = Download::kNotArmed,
     .runs = Runs::kNothing,
     .error = "no download in progress"},
    {.what = "poisoned slot",
     .download = Download::kPoisoned,
     .runs = Runs::kNothing,
     .error = "state poisoned",
     .after = After::kKept},
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  // An empty line inside the text is kept, which matters because the empty title argument of
  // `start` is logged as one.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The folder of the osslsigncode on PATH, without the stand-ins.
std::string verifier_folder() {
  // The signature check needs osslsigncode even in the case where cmd must not be found, so PATH
  // is narrowed to this folder instead of emptied. The folder must hold no cmd of its own for that
  // case to work.
  const char* path = std::getenv("PATH");
  auto found = platform::find_program(
      "osslsigncode", path != nullptr ? std::optional<std::string_view>(path) : std::nullopt);
  return found ? fs::path(found.value()).parent_path().string() : "/usr/bin";
}

void check_run(const RunCase& c) {
  const tamzo_test::ScratchDir scratch;
  const fs::path log = scratch.path() / "log";
  // A folder whose path holds a space still reaches cmd as one argument.
  const fs::path folder = scratch.path() / "tamzo tirvan";
  fs::create_directories(folder);

  const std::string bytes = tamzo_test::read_file(kCodesignMaterial / c.source);
  const fs::path file = folder / c.name;
  // kMissing and kNotArmed both leave the folder empty; they differ in the slot, which for
  // kMissing still names the file.
  if (c.download != Download::kMissing && c.download != Download::kNotArmed) {
    scratch.write("tamzo tirvan/" + std::string(c.name),
                  c.download == Download::kEmpty ? std::string() : bytes);
  }
  const std::uint64_t size = c.download == Download::kEmpty ? 0 : bytes.size();
  tamzo::CatalogueSlot slot;
  if (c.download != Download::kNotArmed) slot.slot.path = file;
  // With a file of 1000 bytes, kTotalOther gives total 1001 and received 1000, kReceivedShort
  // gives 1000 and 999, and kTotalUnknown gives 0 and 1000. An empty download has 0 for both, so
  // the two counts agree and the refusal must come from the size itself.
  slot.slot.total = c.download == Download::kTotalUnknown ? 0
                    : c.download == Download::kTotalOther ? size + 1
                                                          : size;
  slot.slot.received = c.download == Download::kReceivedShort ? size - 1 : size;
  slot.poisoned = c.download == Download::kPoisoned;
  // Copied before the call, to show later that the call changes neither count.
  const std::uint64_t total = slot.slot.total;
  const std::uint64_t received = slot.slot.received;

  const ScopedEnv log_env("TAMZO_STANDIN_LOG", log.string());
  const ScopedEnv exit_env("TAMZO_STANDIN_CMD_EXIT", c.cmd_exit);
  const char* old_path = std::getenv("PATH");
  const ScopedEnv path_env(
      "PATH", c.cmd_on_path ? kStandIns.string() + ":" + (old_path ? old_path : "/usr/bin:/bin")
                            : verifier_folder());
  tamzo_test::RecordingStarter starter;
  // The arguments of waited commands that named an existing file when the command started.
  std::vector<std::string> files_at_start;
  // Looks at the disk before handing the command on, since the installer is expected to be gone
  // once the call returns. Arguments such as `/wait` name no file and drop out.
  starter.on_wait = [&files_at_start](const Command& command) {
    for (const std::string& argument : command.argv) {
      if (fs::is_regular_file(argument)) files_at_start.push_back(argument);
    }
    return platform::system_process_starter().run_wait(command);
  };
  const std::optional<std::string> kind =
      c.kind ? std::optional<std::string>(c.kind) : std::nullopt;

  const tamzo::CommandResult result =
      tamzo::tamzo_tirvan_install(slot, kind, starter, test_policy());

  if (c.error != nullptr) {
    // A fatal check leaves check_run, not the test, so the remaining cases still run.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  } else {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), nlohmann::json::parse(c.answer));
  }

  // The slot gives up its path at once; only a poisoned slot is left as it was.
  if (c.download == Download::kPoisoned) {
    EXPECT_EQ(slot.slot.path, file);
  } else {
    EXPECT_FALSE(slot.slot.path);
  }
  // Only the path is taken from the slot; the counts stay even after success.
  EXPECT_EQ(slot.slot.total, total);
  EXPECT_EQ(slot.slot.received, received);

  EXPECT_TRUE(starter.commands(StartKind::kDetached).empty());
  const std::vector<Command> waited = starter.commands(StartKind::kWait);
  if (c.runs == Runs::kNothing) {
    EXPECT_TRUE(waited.empty());
    EXPECT_FALSE(fs::exists(log));
  } else {
    ASSERT_EQ(waited.size(), 1u);
    const Command& command = waited.front();
    const bool msi = c.runs == Runs::kMsiexec;
    // Checked before indexing. With msiexec the file is argument 7 of 9, after `msiexec` and `/i`;
    // otherwise it is argument 5 of 7, right after `/wait`.
    ASSERT_EQ(command.argv.size(), msi ? 9u : 7u);
    // The installer runs from the private folder its download was sealed in.
    const fs::path run = command.argv[msi ? 7 : 5];
    EXPECT_EQ(run.filename(), c.name);
    EXPECT_EQ(run.parent_path().parent_path(), folder);
    EXPECT_TRUE(run.parent_path().filename().string().starts_with(".sealed-")) << run;
    const std::vector<std::string> expected =
        msi ? std::vector<std::string>{"cmd",     "/C", "start",      "",   "/wait",
                                       "msiexec", "/i", run.string(), "/qn"}
            : std::vector<std::string>{"cmd", "/C", "start", "", "/wait", run.string(), "/S"};
    EXPECT_EQ(command.argv, expected);
    EXPECT_TRUE(command.no_window);

    // The file is still there while the installer runs.
    EXPECT_EQ(files_at_start, std::vector<std::string>{run.string()});
    // When cmd is missing the start is recorded but nothing ran, so there is no log to compare.
    if (c.cmd_on_path) {
      std::vector<std::string> logged(expected.begin() + 1, expected.end());
      logged.push_back("---- cmd");
      EXPECT_EQ(lines_of(tamzo_test::read_file(log)), logged);
    }
  }

  // Lists the sealed folder as well if it was left behind, so an empty list means that both it and
  // the installer are gone.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
  if (c.after == After::kKept) {
    // When cmd cannot be started, the file has to be back under its own name, with no sealed
    // folder beside it.
    EXPECT_EQ(left, std::vector<fs::path>{file});
    EXPECT_EQ(tamzo_test::read_file(file), bytes);
  } else {
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(left.empty()) << left.front();
  }
}

TEST(CatalogueInstall, RunsTheSignedInstallerAndAnswersItsExitCode) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.what);
    check_run(c);
  }
}

}  // namespace

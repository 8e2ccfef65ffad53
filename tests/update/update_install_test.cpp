// The update installer start on real files: sealing, the checks in their order, the start
// through a recording starter and through the real one with the stand-in `cmd`, and the
// shared sealing helper as the catalogue install uses it.
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "src/update/download_folder.h"
#include "src/update/download_transfer.h"
#include "src/update/sealed_download.h"
#include "src/update/update_commands.h"
#include "src/update/update_installer.h"
#include "tests/support/recording_starter.h"
#include "tests/support/scoped_env.h"
#include "tests/update/download_fixture.h"

namespace {

using tamzo_test::read_file;
using tamzo_test::snapshot;

// Records the paths it checks and the bytes it finds there; refuses with `refusal` if set.
struct RecordingCheck {
  std::vector<std::filesystem::path> checked;
  std::vector<std::string> contents;
  std::optional<std::string> refusal;
  std::function<void()> meanwhile;  // runs during the check, as a page could

  tamzo::SignatureCheck check() {
    return [this](const std::filesystem::path& file) -> base::Status {
      checked.push_back(file);
      if (meanwhile) meanwhile();
      contents.push_back(read_file(file));
      if (refusal) return base::Error{*refusal};
      return base::ok_status();
    };
  }
};

class UpdateInstallTest : public tamzo_test::DownloadTest {
 public:  // the case tables reach these through a reference
  tamzo::UpdateSlot slot;
  // Starts nothing; answers every detached start as started.
  tamzo_test::RecordingStarter starter = starting_nothing();
  RecordingCheck verifier;

  static tamzo_test::RecordingStarter starting_nothing() {
    tamzo_test::RecordingStarter quiet(nullptr);
    quiet.on_detached = tamzo_test::always(base::ok_status());
    return quiet;
  }

  std::filesystem::path begin(const std::string& name, std::optional<std::uint64_t> total) {
    auto path = tamzo::begin_download(slot, tamzo::kUpdateFolderName, name, total);
    EXPECT_TRUE(path.ok()) << path.error();
    return path ? *path : std::filesystem::path();
  }
  void chunk(std::string_view data) {
    auto count = tamzo::append_chunk(slot, data);
    EXPECT_TRUE(count.ok()) << count.error();
  }
  base::Result<std::filesystem::path> install() {
    return tamzo::start_update_installer(slot, starter, verifier.check());
  }
  // The private subfolders that sealing made in the update folder.
  std::vector<std::filesystem::path> sealed_dirs() const {
    std::vector<std::filesystem::path> dirs;
    if (!std::filesystem::exists(update_dir())) return dirs;
    for (const auto& entry : std::filesystem::directory_iterator(update_dir())) {
      if (entry.is_directory() && entry.path().filename().string().starts_with(".sealed-")) {
        dirs.push_back(entry.path());
      }
    }
    return dirs;
  }
};

TEST_F(UpdateInstallTest, RefusalsLeaveSlotAndFileAsTheyWere) {
  const std::filesystem::path elsewhere = scratch().path() / "elsewhere.exe";
  const std::filesystem::path folder = update_dir();
  struct Case {
    const char* name;
    std::function<void(UpdateInstallTest&)> prepare;
    std::string answer;
    bool checked;  // whether the signature check ran
  };
  const Case cases[] = {
      {"nothing armed", [](UpdateInstallTest&) {}, "no download in progress", false},
      {"poisoned",
       [](UpdateInstallTest& t) {
         t.begin("a.exe", 3);
         t.chunk("TWFu");
         tamzo_test::poison(t.slot);
       },
       "state poisoned", false},
      {"empty file", [](UpdateInstallTest& t) { t.begin("a.exe", 0); }, "incomplete download",
       false},
      {"file deleted", [](UpdateInstallTest& t) { std::filesystem::remove(t.begin("a.exe", 3)); },
       "incomplete download", false},
      {"file grown behind the slot's back",
       [](UpdateInstallTest& t) {
         const auto file = t.begin("a.exe", 0);
         t.chunk("TWFu");
         std::ofstream(file, std::ios::app) << "x";
       },
       "incomplete download", false},
      {"fewer bytes than announced",
       [](UpdateInstallTest& t) {
         t.begin("a.exe", 10);
         t.chunk("TWFu");
       },
       "size mismatch", false},
      {"more bytes than announced",
       [](UpdateInstallTest& t) {
         t.begin("a.exe", 2);
         t.chunk("TWFu");
       },
       "size mismatch", false},
      {"file replaced by a link to a complete file",
       [&elsewhere](UpdateInstallTest& t) {
         std::ofstream(elsewhere) << "Man";
         const auto file = t.begin("a.exe", 3);
         t.chunk("TWFu");
         std::filesystem::remove(file);
         std::filesystem::create_symlink(elsewhere, file);
       },
       "incomplete download", false},
      {"folder removed",
       [&folder](UpdateInstallTest& t) {
         t.begin("a.exe", 3);
         t.chunk("TWFu");
         std::filesystem::remove_all(folder);
       },
       "incomplete download", false},
      {"folder replaced by a link to a folder with a complete file",
       [&elsewhere, &folder](UpdateInstallTest& t) {
         const auto other = elsewhere.parent_path() / "elsewhere-folder";
         std::filesystem::create_directories(other);
         std::ofstream(other / "a.exe") << "Man";
         t.begin("a.exe", 3);
         t.chunk("TWFu");
         std::filesystem::remove_all(folder);
         std::filesystem::create_directory_symlink(other, folder);
       },
       "incomplete download", false},
      {"signature refused",
       [](UpdateInstallTest& t) {
         t.begin("a.exe", 3);
         t.chunk("TWFu");
         t.verifier.refusal = "signature check failed: no signature";
       },
       "signature check failed: no signature", true},
      {"installer cannot be started",
       [](UpdateInstallTest& t) {
         t.begin("a.exe", 0);
         t.chunk("TWFu");
         t.starter.on_detached = tamzo_test::always(base::Error{"No such file or directory"});
       },
       "Failed to start installer: No such file or directory", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(update_dir());
    slot.poisoned = false;
    slot.slot = {};
    starter = starting_nothing();
    verifier = RecordingCheck();
    c.prepare(*this);
    const tamzo::DownloadSlot before = slot.slot;
    const bool had_file = before.path && std::filesystem::exists(*before.path);
    const std::string content = had_file ? read_file(*before.path) : "";

    auto answer = install();
    EXPECT_FALSE(answer.ok()) << answer->string();
    if (answer.ok()) continue;
    EXPECT_EQ(answer.error(), c.answer);
    EXPECT_EQ(verifier.checked.size(), c.checked ? 1u : 0u);
    EXPECT_EQ(starter.commands(tamzo_test::StartKind::kDetached).size(),
              c.answer.starts_with("Failed to start") ? 1u : 0u);
    // The slot is unchanged, and the file (or link) is back where begin made it.
    EXPECT_EQ(slot.slot.path, before.path);
    EXPECT_EQ(slot.slot.total, before.total);
    EXPECT_EQ(slot.slot.received, before.received);
    if (had_file) {
      EXPECT_EQ(read_file(*before.path), content);
    }
    EXPECT_EQ(sealed_dirs(), std::vector<std::filesystem::path>());
  }
  EXPECT_EQ(read_file(elsewhere), "Man");
}

TEST_F(UpdateInstallTest, TheSealedFileIsCheckedStartedAndAnswered) {
  const std::filesystem::path original = begin("TamzoSetup.exe", 6);
  chunk("TWFu");
  chunk("TWFu");
  // During the check the page sends another chunk and begins a new download of the same
  // name: neither reaches the file that is checked and started.
  verifier.meanwhile = [this] {
    auto late = tamzo::append_chunk(slot, "QUJD");
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error(), "No such file or directory");
  };
  auto answer = install();
  ASSERT_TRUE(answer.ok()) << answer.error();

  const std::vector<std::filesystem::path> dirs = sealed_dirs();
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(*answer, dirs[0] / "TamzoSetup.exe");
  EXPECT_EQ(tamzo_test::mode_of(dirs[0]), 0700u);
  EXPECT_EQ(read_file(*answer), "ManMan");
  EXPECT_FALSE(std::filesystem::exists(original));
  EXPECT_EQ(verifier.checked, std::vector<std::filesystem::path>{*answer});
  EXPECT_EQ(verifier.contents, std::vector<std::string>{"ManMan"});
  const std::vector<platform::Command> started = starter.commands(tamzo_test::StartKind::kDetached);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].argv, (std::vector<std::string>{"cmd", "/C", "start", "", answer->string(),
                                                       "/S", "/UPDATE", "/R"}));
  EXPECT_TRUE(started[0].no_window);

  // The slot is disarmed; a new download of the same name is a new file.
  auto after = tamzo::append_chunk(slot, "TWFu");
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "no download in progress");
  EXPECT_EQ(begin("TamzoSetup.exe", 0), original);
  chunk("QUJD");
  EXPECT_EQ(read_file(original), "ABC");
  EXPECT_EQ(read_file(*answer), "ManMan");
  auto again = install();
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_NE(*again, *answer);
  EXPECT_EQ(sealed_dirs().size(), 2u);
}

TEST_F(UpdateInstallTest, ANewDownloadDuringAFailedCheckIsKept) {
  const std::filesystem::path original = begin("a.msi", 3);
  chunk("TWFu");
  verifier.refusal = "signature check failed: bad signature";
  verifier.meanwhile = [this] {
    begin("a.msi", 0);
    chunk("QUJD");
  };
  auto answer = install();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), "signature check failed: bad signature");
  // The newer file keeps its place; the refused one stays sealed, and is not deleted.
  EXPECT_EQ(read_file(original), "ABC");
  ASSERT_EQ(sealed_dirs().size(), 1u);
  EXPECT_EQ(read_file(sealed_dirs()[0] / "a.msi"), "Man");
  EXPECT_EQ(snapshot(slot).path, original);
  EXPECT_EQ(snapshot(slot).received, 3u);
}

TEST_F(UpdateInstallTest, TheRealStarterRunsTheStandInCmdWithOnePathArgument) {
  const std::filesystem::path log = scratch().path() / "stand-ins.log";
  tamzo_test::ScopedEnv log_to("TAMZO_STANDIN_LOG", log.string());
  tamzo_test::ScopedEnv on_path = tamzo_test::path_first(TAMZO_STAND_INS_DIR);
  begin("Setup V2.EXE", 0);
  chunk("TWFu");
  auto answer =
      tamzo::start_update_installer(slot, platform::system_process_starter(), verifier.check());
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_TRUE(tamzo_test::wait_for_file(log));
  std::string recorded;
  // The stand-in writes its lines in one go; wait for the closing line.
  for (int i = 0; i < 3000 && !(recorded = read_file(log)).ends_with("---- cmd\n"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(answer->string().find("temp dir"), std::string::npos);
  EXPECT_EQ(recorded, "/C\nstart\n\n" + answer->string() + "\n/S\n/UPDATE\n/R\n---- cmd\n");
}

TEST_F(UpdateInstallTest, AnAppImageRunsItself) {
  const std::filesystem::path mark = scratch().path() / "ran";
  const std::string script = "#!/bin/sh\necho \"$0\" > '" + mark.string() + "'\n";
  begin("Tamzo.AppImage", script.size());
  chunk(tamzo_test::base64_of(script));
  auto answer =
      tamzo::start_update_installer(slot, platform::system_process_starter(), verifier.check());
  ASSERT_TRUE(answer.ok()) << answer.error();
  ASSERT_TRUE(tamzo_test::wait_for_file(mark));
  for (int i = 0; i < 3000 && !read_file(mark).ends_with("\n"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(read_file(mark), answer->string() + "\n");
}

// The catalogue install takes the path out as it seals, and deletes only the sealed file.
TEST_F(UpdateInstallTest, SealingForTheCatalogueTakesThePath) {
  tamzo::CatalogueSlot catalogue;
  struct Case {
    const char* name;
    bool delete_first;
    std::string answer;  // empty: sealed
  };
  const Case cases[] = {
      {"complete file", false, ""},
      {"missing file", true, "incomplete download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = tamzo::begin_download(catalogue, tamzo::kCatalogueFolderName, "p.msi", 3);
    ASSERT_TRUE(path.ok()) << path.error();
    ASSERT_TRUE(tamzo::append_chunk(catalogue, "TWFu").ok());
    if (c.delete_first) std::filesystem::remove(*path);
    auto sealed = tamzo::seal_download(catalogue, {.take_path = true});
    const tamzo::DownloadSlot after = snapshot(catalogue);
    EXPECT_FALSE(after.path.has_value());
    EXPECT_EQ(after.total, 3u);
    EXPECT_EQ(after.received, 3u);
    if (!c.answer.empty()) {
      EXPECT_FALSE(sealed.ok());
      if (sealed.ok()) continue;
      EXPECT_EQ(sealed.error(), c.answer);
      continue;
    }
    EXPECT_TRUE(sealed.ok()) << sealed.error();
    if (!sealed.ok()) continue;
    EXPECT_EQ(sealed->original, *path);
    EXPECT_EQ(sealed->size, 3u);
    EXPECT_TRUE(tamzo::confirm_sealed(*sealed).ok());
    // A new begin of the same name while the sealed one "runs".
    ASSERT_TRUE(tamzo::begin_download(catalogue, tamzo::kCatalogueFolderName, "p.msi", 0).ok());
    EXPECT_EQ(read_file(sealed->path), "Man");
    tamzo::remove_sealed(*sealed);
    EXPECT_FALSE(std::filesystem::exists(sealed->path.parent_path()));
    EXPECT_TRUE(std::filesystem::exists(*path));
  }
  auto none = tamzo::seal_download(catalogue, {.take_path = true});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no download in progress");
}

TEST_F(UpdateInstallTest, ASealedFileSwappedAfterItsCheckIsNotConfirmed) {
  begin("a.exe", 3);
  chunk("TWFu");
  auto sealed = tamzo::seal_download(slot);
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  EXPECT_TRUE(tamzo::confirm_sealed(*sealed).ok());
  std::filesystem::remove(sealed->path);
  std::ofstream(sealed->path) << "Man";
  auto confirmed = tamzo::confirm_sealed(*sealed);
  ASSERT_FALSE(confirmed.ok());
  EXPECT_EQ(confirmed.error(), "installer changed after its check");
}

}  // namespace

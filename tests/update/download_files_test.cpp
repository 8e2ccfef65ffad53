// Begin, chunk and cancel on real files in a private TMPDIR, each case with the slot and
// the files checked afterwards.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "src/update/download_folder.h"
#include "src/update/download_transfer.h"
#include "src/update/update_commands.h"
#include "tests/update/download_fixture.h"

namespace {

using tamzo_test::read_file;
using tamzo_test::snapshot;

// One step of a scenario on the catalogue slot, through its commands.
struct Begin {
  std::string filename;
  // Begin without a total leaves 0 in the slot, so 0 in After::total stands for both an unknown
  // size and a real zero.
  std::optional<std::uint64_t> total;
};
struct Chunk {
  std::string data;
};
struct Cancel {};
struct DeleteFile {
  std::string name;
};
struct Poison {};
using Op = std::variant<Begin, Chunk, Cancel, DeleteFile, Poison>;

// For a successful Begin the answer is just the bare file name expected after cleaning. The runner
// turns it into the quoted full path, because the folder differs from run to run.
struct Step {
  Op op;
  // The answer: a JSON text for success, else the error text.
  std::string answer;
  bool error = false;
};

// What the folder and the slot hold after the scenario.
struct After {
  // Empty means the slot must hold no path at all, as after a cancel or when no begin succeeded.
  std::optional<std::string> armed;  // the file name the slot holds
  std::uint64_t total;
  std::uint64_t received;
  // Must be listed in name order: the comparison is exact and folder_files() sorts what it finds.
  std::vector<std::pair<std::string, std::string>> files;  // name, content; nothing else
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  After after;
};

class DownloadFilesTest : public tamzo_test::DownloadTest {
 protected:
  // A quoted JSON text of a path in the catalogue folder.
  std::string path_json(const std::string& name) const {
    // Going through JSON gives the same quoting and escaping as the dump() of a command's answer,
    // so the two texts can be compared directly.
    return nlohmann::json((catalogue_dir() / name).string()).dump();
  }

  // Begin, Chunk and Cancel go through the real commands. DeleteFile and Poison act behind the
  // slot's back and yield a null result, which is why their steps expect the text "null".
  tamzo::CommandResult run(tamzo::CatalogueSlot& slot, const Op& op) {
    if (const auto* begin = std::get_if<Begin>(&op)) {
      return tamzo::tamzo_tirvan_begin(slot, begin->filename, begin->total);
    }
    if (const auto* chunk = std::get_if<Chunk>(&op)) {
      return tamzo::tamzo_tirvan_chunk(slot, chunk->data);
    }
    if (std::holds_alternative<Cancel>(op)) return tamzo::tamzo_tirvan_cancel(slot);
    if (const auto* doomed = std::get_if<DeleteFile>(&op)) {
      std::filesystem::remove(catalogue_dir() / doomed->name);
    } else {
      tamzo_test::poison(slot);
    }
    return tamzo::null_result();
  }

  // A folder that was never created counts as an empty list, so a scenario expecting no files
  // passes whether or not the folder exists. The sort is needed because directory_iterator gives
  // entries in no fixed order.
  std::vector<std::pair<std::string, std::string>> folder_files() const {
    std::vector<std::pair<std::string, std::string>> files;
    if (!std::filesystem::exists(catalogue_dir())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(catalogue_dir())) {
      files.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

// Runs the steps of each scenario in order on one slot. In the first, "TWFu" decodes to "Man" and
// answers 3, the empty chunk still answers 3, "TW-u" is refused and adds nothing, and the two
// groups around CR LF add 6 bytes for 9.
TEST_F(DownloadFilesTest, ScenariosLeaveSlotAndFilesAsExpected) {
  const std::string no_download = "no download in progress";
  // Some expectations pin the order of checks. "%%" on an unarmed slot answers "bad base64", so
  // decoding is judged before the slot's state. Begin on a poisoned slot is refused yet leaves an
  // empty b.exe, so the file is created before the slot is updated.
  const Scenario scenarios[] = {
      {"chunks append and count",
       {{Begin{"C:\\Users\\x\\Setup V2 (1).EXE", 9}, "SetupV21.EXE"},
        {Chunk{"TWFu"}, "3"},
        {Chunk{""}, "3"},
        {Chunk{"TW-u"}, "bad base64", true},
        {Chunk{"TWFu\r\nTWFu"}, "9"}},
       {"SetupV21.EXE", 9, 9, {{"SetupV21.EXE", "ManManMan"}}}},
      {"begin without total stores 0",
       {{Begin{"a.msi", std::nullopt}, "a.msi"}, {Chunk{"TQ==junk"}, "1"}},
       {"a.msi", 0, 1, {{"a.msi", "M"}}}},
      {"refused names create nothing",
       {{Begin{"installer.zip", 5}, "unsupported installer kind", true},
        {Begin{"....", 5}, "bad installer name", true},
        {Begin{"dir/", 5}, "bad installer name", true}},
       {std::nullopt, 0, 0, {}}},
      {"chunk on an unarmed slot",
       {{Chunk{"TWFu"}, no_download, true}, {Chunk{"%%"}, "bad base64", true}},
       {std::nullopt, 0, 0, {}}},
      {"chunk after the file was deleted",
       {{Begin{"a.exe", 6}, "a.exe"},
        {Chunk{"TWFu"}, "3"},
        {DeleteFile{"a.exe"}, "null"},
        {Chunk{"TWFu"}, "No such file or directory", true},
        {Chunk{"TWFu!"}, "bad base64", true}},
       {"a.exe", 6, 3, {}}},
      {"second begin re-arms with the new file; the old one stays",
       {{Begin{"a.exe", 10}, "a.exe"},
        {Chunk{"TWFu"}, "3"},
        {Begin{"b.deb", 20}, "b.deb"},
        {Chunk{"TWE"}, "2"}},
       {"b.deb", 20, 2, {{"a.exe", "Man"}, {"b.deb", "Ma"}}}},
      {"second begin with the same name empties the file",
       {{Begin{"a.exe", 10}, "a.exe"},
        {Chunk{"TWFu"}, "3"},
        {Begin{"a.exe", std::nullopt}, "a.exe"}},
       {"a.exe", 0, 0, {{"a.exe", ""}}}},
      {"cancel deletes the file and zeroes the counters",
       {{Begin{"a.exe", 10}, "a.exe"},
        {Begin{"keep.exe", 10}, "keep.exe"},
        {Chunk{"TWFu"}, "3"},
        {Cancel{}, "null"},
        {Chunk{"TWFu"}, no_download, true},
        {Cancel{}, "null"}},
       {std::nullopt, 0, 0, {{"a.exe", ""}}}},
      {"cancel when the file is already gone",
       {{Begin{"a.exe", 10}, "a.exe"}, {DeleteFile{"a.exe"}, "null"}, {Cancel{}, "null"}},
       {std::nullopt, 0, 0, {}}},
      {"a poisoned slot refuses everything but the decoder's error",
       {{Begin{"a.exe", 10}, "a.exe"},
        {Chunk{"TWFu"}, "3"},
        {Poison{}, "null"},
        {Chunk{"TWFu"}, "state poisoned", true},
        {Chunk{"T!"}, "bad base64", true},
        {Begin{"b.exe", 4}, "state poisoned", true},
        {Cancel{}, "state poisoned", true}},
       {"a.exe", 10, 3, {{"a.exe", "Man"}, {"b.exe", ""}}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Files of the previous scenario would otherwise show up in folder_files(), which must match
    // the expected list exactly.
    std::filesystem::remove_all(catalogue_dir());
    tamzo::CatalogueSlot slot;
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      const Step& step = scenario.steps[i];
      const tamzo::CommandResult got = run(slot, step.op);
      const bool is_begin = std::holds_alternative<Begin>(step.op);
      // Only a successful Begin answers a path. Errors, counts and "null" are compared as they are
      // written in the step.
      const std::string want = !step.error && is_begin ? path_json(step.answer) : step.answer;
      EXPECT_EQ(!got.ok(), step.error) << "step " << i;
      EXPECT_EQ(got ? got->dump() : got.error(), want) << "step " << i;
    }
    const tamzo::DownloadSlot after =
        slot.poisoned ? slot.slot : snapshot(slot);  // a poisoned slot is read directly
    if (scenario.after.armed) {
      EXPECT_EQ(after.path, catalogue_dir() / *scenario.after.armed);
    } else {
      // The path is dereferenced only when the check fails, and then it does hold a value.
      EXPECT_FALSE(after.path.has_value()) << *after.path;
    }
    EXPECT_EQ(after.total, scenario.after.total);
    EXPECT_EQ(after.received, scenario.after.received);
    EXPECT_EQ(folder_files(), scenario.after.files);
  }
}

// Chunks far bigger than the append buffer: line breaks and the end mark anywhere.
TEST_F(DownloadFilesTest, BigChunksAreAppendedWhole) {
  // The fixed seed and the generator's standard definition give the same bytes in every run, so a
  // failure can be repeated.
  std::minstd_rand random(5);
  std::string bytes(1 << 20, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  std::string lines = tamzo_test::base64_of(bytes);
  // The step is 78 because each insertion adds two characters. The first break takes positions 76
  // and 77, the next line starts at 78, and its 76 symbols end at 154, which is 76 + 78.
  for (std::size_t at = 76; at < lines.size(); at += 78) lines.insert(at, "\r\n");
  struct Case {
    const char* name;
    std::string data;
    std::string content;
  };
  // 200001 is a multiple of 3, so its base64 text has no padding and the "=" appended by hand is
  // the first end mark. All that follows it, even symbols that would be refused elsewhere, must be
  // ignored.
  const Case cases[] = {
      {"one line", tamzo_test::base64_of(bytes), bytes},
      {"CR LF every 76 symbols", lines, bytes},
      {"an end mark past the first piece",
       tamzo_test::base64_of(bytes.substr(0, 200001)) + "=junk!" + std::string(300000, '-'),
       bytes.substr(0, 200001)},
      {"spaces only", std::string(500000, ' '), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tamzo::CatalogueSlot slot;
    // The folder is not cleared between cases. Begin with the same name empties big.exe, so each
    // case starts from a file of no length.
    ASSERT_TRUE(tamzo::tamzo_tirvan_begin(slot, "big.exe", 0).ok());
    auto answer = tamzo::tamzo_tirvan_chunk(slot, c.data);
    EXPECT_TRUE(answer.ok()) << answer.error();
    if (!answer.ok()) continue;
    // The answer is the running count of the slot. It equals the size of this case's content
    // because this is the first chunk after begin.
    EXPECT_EQ(*answer, c.content.size());
    EXPECT_EQ(read_file(catalogue_dir() / "big.exe"), c.content);
  }
  // A bad byte at the very end refuses the whole chunk before anything is written.
  tamzo::CatalogueSlot slot;
  ASSERT_TRUE(tamzo::tamzo_tirvan_begin(slot, "big.exe", 0).ok());
  // 1048576 bytes leave one over after groups of three, so the text ends in padding. It has to be
  // cut off first: after an end mark the "-" would be ignored and the chunk accepted.
  std::string unpadded = lines.substr(0, lines.find('='));
  auto bad = tamzo::tamzo_tirvan_chunk(slot, unpadded + "-");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "bad base64");
  // The bad symbol comes after more than a megabyte of good text, so a file still at 0 bytes shows
  // that the whole chunk is checked before the first write.
  EXPECT_EQ(std::filesystem::file_size(catalogue_dir() / "big.exe"), 0u);
  EXPECT_EQ(snapshot(slot).received, 0u);
  // Nor after bytes already there: the file keeps them, and only them.
  ASSERT_TRUE(tamzo::tamzo_tirvan_chunk(slot, "TWFu").ok());
  bad = tamzo::tamzo_tirvan_chunk(slot, unpadded + "-");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "bad base64");
  EXPECT_EQ(read_file(catalogue_dir() / "big.exe"), "Man");
  EXPECT_EQ(snapshot(slot).received, 3u);
}

// The same chunk code serves another slot type here. Checking that the catalogue folder does not
// exist shows that an update download leaves the other folder alone.
TEST_F(DownloadFilesTest, UpdateBeginUsesItsOwnPrivateFolder) {
  tamzo::UpdateSlot slot;
  auto answer = tamzo::tamzo_update_begin(slot, "TamzoSetup.exe", 3);
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(*answer, (update_dir() / "TamzoSetup.exe").string());
  EXPECT_EQ(tamzo_test::mode_of(update_dir()), 0700u);
  EXPECT_FALSE(std::filesystem::exists(catalogue_dir()));
  // append_chunk returns the counters themselves, received and total, where the catalogue command
  // answers only a JSON count.
  auto count = tamzo::append_chunk(slot, "TWFu");
  ASSERT_TRUE(count.ok()) << count.error();
  EXPECT_EQ(count->received, 3u);
  EXPECT_EQ(count->total, 3u);
  EXPECT_EQ(read_file(update_dir() / "TamzoSetup.exe"), "Man");
}

TEST_F(DownloadFilesTest, PathsThatAreNotUtf8AreAnsweredWithReplacements) {
  // A lone 0xE9 byte is a legal file name on Linux but not valid UTF-8, so it cannot go into a
  // JSON string unchanged.
  const std::filesystem::path odd = tmp() / "caf\xe9";
  std::filesystem::create_directories(odd);
  ::setenv("TMPDIR", odd.c_str(), 1);
  tamzo::CatalogueSlot slot;
  auto answer = tamzo::tamzo_tirvan_begin(slot, "a.exe", std::nullopt);
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The bytes EF BF BD are U+FFFD, the replacement character, put in place of the single bad byte.
  EXPECT_EQ(*answer, (tmp() / "caf\xef\xbf\xbd" / "tamzo-tirvan" / "a.exe").string());
  EXPECT_TRUE(std::filesystem::exists(odd / "tamzo-tirvan" / "a.exe"));
  // The slot must keep the raw bytes. The answered text names a folder that does not exist, so
  // later chunks could not open the file by it.
  EXPECT_EQ(snapshot(slot).path, odd / "tamzo-tirvan" / "a.exe");
}

// The download folder and the file are never reached through a link, and a folder of
// another user is refused.
TEST_F(DownloadFilesTest, UnsafeFoldersAndFilesAreRefused) {
  const std::filesystem::path elsewhere = scratch().path() / "elsewhere";
  struct Case {
    const char* name;
    // Runs after the folders are reset and before begin, and puts the obstacle in place.
    std::function<void()> prepare;
    std::string answer;  // empty: begin succeeds
    mode_t folder_mode;  // of tamzo-tirvan itself afterwards, 0 when it is not a folder
  };
  const Case cases[] = {
      {"a link to a folder",
       [&] { std::filesystem::create_directory_symlink(elsewhere, catalogue_dir()); },
       "Too many levels of symbolic links", 0},
      {"a dangling link",
       [&] { std::filesystem::create_directory_symlink(elsewhere / "gone", catalogue_dir()); },
       "Too many levels of symbolic links", 0},
      {"a file", [&] { std::ofstream(catalogue_dir()) << "x"; }, "Not a directory", 0},
      {"a folder open to all",
       [&] {
         // The mode is set by a separate chmod because the umask could take bits away at creation.
         // Begin is expected to accept this folder and narrow it to 0700.
         std::filesystem::create_directory(catalogue_dir());
         ::chmod(catalogue_dir().c_str(), 0777);
       },
       "", 0700},
      {"the file is a link",
       [&] {
         // Here the folder itself is acceptable and only the file is refused. The expected mode of
         // 0700 shows that the folder is narrowed even though begin then fails.
         std::filesystem::create_directory(catalogue_dir());
         std::filesystem::create_symlink(elsewhere / "victim", catalogue_dir() / "a.exe");
       },
       "Too many levels of symbolic links", 0700},
      {"a missing temporary directory is made", [&] { std::filesystem::remove_all(tmp()); }, "",
       0700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(elsewhere);
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "victim") << "precious";
    // remove_all on a link removes the link and not its target, so the previous case's link goes
    // without touching elsewhere. The remove after it finds nothing and simply returns false.
    std::filesystem::remove_all(catalogue_dir());
    std::filesystem::remove(catalogue_dir());
    // Must come before prepare(), since the cases create their folder, link or file inside this
    // directory.
    std::filesystem::create_directories(tmp());
    c.prepare();
    tamzo::CatalogueSlot slot;
    auto answer = tamzo::tamzo_tirvan_begin(slot, "a.exe", 1);
    if (c.answer.empty()) {
      EXPECT_TRUE(answer.ok()) << answer.error();
      EXPECT_TRUE(snapshot(slot).path.has_value());
    } else {
      EXPECT_FALSE(answer.ok()) << answer->dump();
      // The checks below read the error text, which a successful answer does not have.
      if (answer.ok()) continue;
      EXPECT_EQ(answer.error(), c.answer);
      EXPECT_FALSE(snapshot(slot).path.has_value());
    }
    // is_directory follows links, so a link to a folder would count as a folder without the first
    // test.
    const bool folder =
        !tamzo_test::is_link(catalogue_dir()) && std::filesystem::is_directory(catalogue_dir());
    EXPECT_EQ(folder ? tamzo_test::mode_of(catalogue_dir()) : 0u, c.folder_mode);
    EXPECT_EQ(read_file(elsewhere / "victim"), "precious");
    // The victim must still be the only entry. A second one would mean that begin had created a
    // folder or a file through the link.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                            std::filesystem::directory_iterator()),
              1);
  }
}

TEST_F(DownloadFilesTest, AFolderOfAnotherUserIsRefused) {
  // Changing the owner of a folder needs root, so without it the case is skipped and not failed.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  std::filesystem::create_directory(catalogue_dir());
  ::chmod(catalogue_dir().c_str(), 0700);
  // The mode is already 0700, so the owner is the only thing left that begin can refuse.
  ASSERT_EQ(::chown(catalogue_dir().c_str(), 65534, 65534), 0);
  tamzo::CatalogueSlot slot;
  auto begin = tamzo::tamzo_tirvan_begin(slot, "a.exe", 1);
  ASSERT_FALSE(begin.ok());
  EXPECT_EQ(begin.error(), "Operation not permitted");
  EXPECT_TRUE(std::filesystem::is_empty(catalogue_dir()));

  // Given away after begin: chunks are refused too, and cancel deletes nothing there.
  ASSERT_EQ(::chown(catalogue_dir().c_str(), 0, 0), 0);
  ASSERT_TRUE(tamzo::tamzo_tirvan_begin(slot, "a.exe", 1).ok());
  ASSERT_EQ(::chown(catalogue_dir().c_str(), 65534, 65534), 0);
  auto chunk = tamzo::tamzo_tirvan_chunk(slot, "TWFu");
  ASSERT_FALSE(chunk.ok());
  EXPECT_EQ(chunk.error(), "Operation not permitted");
  EXPECT_EQ(snapshot(slot).received, 0u);
  // Cancel still answers success although the file stays behind in the folder it may not touch.
  EXPECT_TRUE(tamzo::tamzo_tirvan_cancel(slot).ok());
  EXPECT_TRUE(std::filesystem::exists(catalogue_dir() / "a.exe"));
}

TEST_F(DownloadFilesTest, ChunksNeverFollowALinkPutInAfterBegin) {
  const std::filesystem::path elsewhere = scratch().path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // The target has the same name as the download, so with the folder swapped too, a chunk that
  // followed the link would find a file to append to.
  std::ofstream(elsewhere / "a.exe") << "precious";
  struct Case {
    const char* name;
    std::function<void()> swap;
  };
  const Case cases[] = {
      {"the file",
       [&] {
         std::filesystem::remove(catalogue_dir() / "a.exe");
         std::filesystem::create_symlink(elsewhere / "a.exe", catalogue_dir() / "a.exe");
       }},
      {"the folder",
       [&] {
         // The real folder is moved aside with a.exe in it, and its old path now leads to
         // elsewhere.
         std::filesystem::rename(catalogue_dir(), tmp() / "moved");
         std::filesystem::create_directory_symlink(elsewhere, catalogue_dir());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tmp() / "moved");
    std::filesystem::remove(catalogue_dir());
    std::filesystem::remove_all(catalogue_dir());
    tamzo::CatalogueSlot slot;
    ASSERT_TRUE(tamzo::tamzo_tirvan_begin(slot, "a.exe", 0).ok());
    // The swap falls between begin and chunk, so the checks made by begin cannot catch it and the
    // chunk must check again.
    c.swap();
    auto chunk = tamzo::tamzo_tirvan_chunk(slot, "TWFu");
    EXPECT_FALSE(chunk.ok());
    if (!chunk.ok()) {
      EXPECT_EQ(chunk.error(), "Too many levels of symbolic links");
    }
    EXPECT_EQ(snapshot(slot).received, 0u);
    EXPECT_EQ(read_file(elsewhere / "a.exe"), "precious");
    ASSERT_TRUE(tamzo::tamzo_tirvan_cancel(slot).ok());
    // Cancel must not reach through the link either: deleting by the swapped path would remove
    // this file in the folder case.
    EXPECT_EQ(read_file(elsewhere / "a.exe"), "precious");
  }
}

// A full disk, played by a file-size limit in a child process: a failed append answers the
// system's text and received counts only what was answered as written.
TEST_F(DownloadFilesTest, AppendsBeyondTheFileSizeLimitAreNotCounted) {
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  // The limit applies to a whole process and would hamper the rest of the tests, so it is set only
  // in the child.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports its answers as text through the pipe, because checks failing here would not
  // reach the parent's test result. It leaves by _exit, so no destructors or exit handlers of the
  // test program run twice.
  if (child == 0) {
    ::close(report[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // child.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string lines;
    tamzo::CatalogueSlot slot;
    const auto note = [&lines](const tamzo::CommandResult& result) {
      lines += (result ? result->dump() : "error: " + result.error()) + "\n";
    };
    note(tamzo::tamzo_tirvan_begin(slot, "a.exe", 0));
    note(tamzo::tamzo_tirvan_chunk(slot, std::string(4000, 'A')));  // 3000 bytes
    // 3000 + 1096 = 4096, so part of this chunk reaches the disk before the error. The chunk as a
    // whole is not counted, and received stays at 3000.
    note(tamzo::tamzo_tirvan_chunk(slot, std::string(4000, 'A')));  // only 1096 fit
    note(tamzo::tamzo_tirvan_chunk(slot, "AAAA"));                  // nothing fits
    lines += std::to_string(snapshot(slot).received) + "\n";
    const char* at = lines.data();
    std::size_t left = lines.size();
    // write may take only part of the text, so the loop goes on from where it stopped.
    while (left > 0) {
      const ssize_t n = ::write(report[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string output;
  char buffer[4096];
  // read returns 0 only when no write end is open any more, which is why the parent closes its own
  // first. Reading comes before waitpid so that the child can never block on a full pipe.
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(output,
            path_json("a.exe") + "\n3000\nerror: File too large\nerror: File too large\n3000\n");
  // The file is longer than the 3000 bytes counted: the part of the failed chunk that fitted stays
  // in it.
  EXPECT_EQ(std::filesystem::file_size(catalogue_dir() / "a.exe"), 4096u);
}

TEST_F(DownloadFilesTest, ChunksFromManyThreadsAreSerialized) {
  tamzo::CatalogueSlot slot;
  ASSERT_TRUE(tamzo::tamzo_tirvan_begin(slot, "a.exe", 0).ok());
  constexpr int kThreads = 8;
  constexpr int kChunks = 40;
  const std::string letters = "QUJD";  // "ABC"
  // Atomic because all the threads add to it. The checks are made after the join, on the main
  // thread.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kChunks; ++i) {
        if (!tamzo::tamzo_tirvan_chunk(slot, letters).ok()) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  // 8 threads with 40 chunks of 3 bytes give 960. A lost update of the counter would make it
  // smaller.
  EXPECT_EQ(snapshot(slot).received, std::uint64_t{kThreads * kChunks * 3});
  const std::string content = read_file(catalogue_dir() / "a.exe");
  std::string want;
  // Every chunk is the same, so the expected text does not depend on which thread goes first,
  // while bytes lost or mixed between chunks would still break the pattern.
  for (int i = 0; i < kThreads * kChunks; ++i) want += "ABC";
  EXPECT_EQ(content, want);
}

}  // namespace

// The sign-in directory rule and the checks of a directory in the shared temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shared-signin/signin_dir.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"

namespace tamzo::signin {
namespace {

using std::nullopt;

// The name is a fixed prefix plus eight hex digits of a hash over the bytes of HOME. The "abc"
// case shows that a leading zero is kept. An unset, empty or non-UTF-8 home all hash as no bytes
// and so share one name.
TEST(SigninDir, Names) {
  const struct {
    std::optional<std::string> home;
    std::string name;
  } cases[] = {
      {"abc", "tamzo-signin-0541574b"},
      {nullopt, "tamzo-signin-84222325"},
      {"", "tamzo-signin-84222325"},
      {"/home/a\xFF", "tamzo-signin-84222325"},  // not valid UTF-8: no bytes
      {"a", "tamzo-signin-8601ec8c"},
      {"/home/user", "tamzo-signin-09ba673d"},
      {"/home/\xC3\xA9", "tamzo-signin-488160d6"},  // UTF-8 bytes, not code points
  };
  for (const auto& c : cases) {
    EXPECT_EQ(signin_dir_name(c.home), c.name) << testing::PrintToString(c.home);
  }
  EXPECT_EQ(fnv1a_low32("abc"), 0x0541574bU);
  // This is the low half of the 64-bit FNV-1a starting value. With no bytes to mix in, the hash
  // stays at its start, which explains the name given for a missing home.
  EXPECT_EQ(fnv1a_low32(""), 0x84222325U);
}

// The first non-empty choice wins: TAMZO_SIGNIN_DIR as given, then a named directory under
// XDG_RUNTIME_DIR, then one under the temporary directory. Only the first is used without adding
// the hashed name.
TEST(SigninDir, Rule) {
  const std::string name = signin_dir_name(std::string("abc"));
  const struct {
    const char* what;
    // The values stand in the order TAMZO_SIGNIN_DIR, XDG_RUNTIME_DIR, HOME and temporary
    // directory. All four come from the table, so the process environment plays no part here.
    SigninEnvironment environment;
    std::string path;
    // This is true only for the fallback to the temporary directory. It switches on the owner,
    // type and mode checks that the later tests exercise.
    bool in_shared_temp;
  } cases[] = {
      {"TAMZO_SIGNIN_DIR wins", {"/x/y", "/run/user/1", "abc", "/tmp"}, "/x/y", false},
      {"TAMZO_SIGNIN_DIR relative", {"x", "/run/user/1", "abc", "/tmp"}, "x", false},
      {"TAMZO_SIGNIN_DIR kept whole", {"a//b/ ", nullopt, nullopt, "/tmp"}, "a//b/ ", false},
      {"TAMZO_SIGNIN_DIR empty: as unset",
       {"", "/run/user/1", "abc", "/tmp"},
       "/run/user/1/" + name,
       false},
      {"XDG_RUNTIME_DIR", {nullopt, "/run/user/1", "abc", "/tmp"}, "/run/user/1/" + name, false},
      {"XDG_RUNTIME_DIR empty: the temporary directory",
       {nullopt, "", "abc", "/var/tmp"},
       "/var/tmp/" + name,
       true},
      {"nothing set", {nullopt, nullopt, "abc", "/tmp"}, "/tmp/" + name, true},
      {"no HOME", {nullopt, nullopt, nullopt, "/tmp"}, "/tmp/tamzo-signin-84222325", true},
  };
  for (const auto& c : cases) {
    const SigninDir dir = signin_dir_for(c.environment);
    // The comparison is on strings because path comparison works by elements and would treat
    // "a//b" and "a/b" as equal, hiding a change to the given value.
    EXPECT_EQ(dir.path.string(), c.path) << c.what;
    EXPECT_EQ(dir.in_shared_temp, c.in_shared_temp) << c.what;
  }
}

// The rule reads this process's environment afresh at each call.
TEST(SigninDir, ReadsTheEnvironmentAtEachCall) {
  {
    const tamzo_test::ScopedEnv dir("TAMZO_SIGNIN_DIR", "x");
    EXPECT_EQ(shared_signin_dir().path.string(), "x");
  }
  // The first variable ended with its block. An answer remembered from the call in there would
  // still be "x" and fail the next check.
  const tamzo_test::ScopedEnv dir("TAMZO_SIGNIN_DIR", "/somewhere/else");
  EXPECT_EQ(shared_signin_dir().path.string(), "/somewhere/else");
}

TEST(SigninDir, PrepareMakesMissingParents) {
  tamzo_test::ScratchDir temp;
  for (const bool shared : {false, true}) {
    // Each round gets its own root, "p" or "s", so the second one cannot profit from parents that
    // the first has made.
    const SigninDir dir{temp.path() / (shared ? "s" : "p") / "a" / "tamzo-signin-1", shared};
    ASSERT_TRUE(prepare_signin_dir(dir).ok()) << shared;
    EXPECT_TRUE(std::filesystem::is_directory(dir.path));
    EXPECT_TRUE(prepare_signin_dir(dir).ok()) << "an existing directory is fine";
  }
}

TEST(SigninDir, InTheSharedTemporaryDirectoryItIsPrivate) {
  tamzo_test::ScratchDir temp;
  const SigninDir dir{temp.path() / "tamzo-signin-1", true};
  // With an empty mask, the mode seen below comes from the code alone. A strict mask such as 077
  // would yield 0700 even if the directory were asked for with 0777.
  const mode_t old_mask = ::umask(0);
  // The result is kept and the mask restored before any assertion, since a failing ASSERT leaves
  // the function and would carry the empty mask into later tests.
  const base::Status made = prepare_signin_dir(dir);
  ::umask(old_mask);
  ASSERT_TRUE(made.ok()) << made.error();
  struct stat status {};
  ASSERT_EQ(::lstat(dir.path.c_str(), &status), 0);
  // The mask 07777 drops the file type but keeps the set-id and sticky bits, so a stray one of
  // those fails the check too.
  EXPECT_EQ(status.st_mode & 07777, 0700U);
  EXPECT_TRUE(signin_dir_is_trusted(dir));
}

// A directory of this user that others may write is made private before any use, whether
// the lock is taken (prepare) or the stamp read (trusted); one nobody else may write stays.
TEST(SigninDir, InTheSharedTemporaryDirectoryOthersLoseTheirWriteBits) {
  // A group or other write bit, mode & 0022, decides the outcome. 0720 has 0020 set and becomes
  // 0700, while 0755 has neither and keeps its read access. 01777 loses its sticky bit as well.
  const struct {
    mode_t mode;
    mode_t after;
  } cases[] = {
      {0777, 0700}, {0770, 0700}, {0707, 0700}, {01777, 0700}, {0720, 0700},
      {0702, 0700}, {0755, 0755}, {0700, 0700}, {0750, 0750},
  };
  for (const bool preparing : {true, false}) {
    for (const auto& c : cases) {
      tamzo_test::ScratchDir temp;
      const SigninDir dir{temp.path() / "tamzo-signin-1", true};
      ASSERT_EQ(::mkdir(dir.path.c_str(), 0700), 0);
      // mkdir's mode is cut by the process mask but chmod's is not, so the exact bits are set in a
      // second step.
      ASSERT_EQ(::chmod(dir.path.c_str(), c.mode), 0);
      const bool usable = preparing ? prepare_signin_dir(dir).ok() : signin_dir_is_trusted(dir);
      EXPECT_TRUE(usable) << std::oct << c.mode;
      struct stat status {};
      ASSERT_EQ(::lstat(dir.path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, c.after)
          << std::oct << c.mode << " preparing " << preparing;
      // Outside the shared temporary directory the mode is left alone.
      ASSERT_EQ(::chmod(dir.path.c_str(), c.mode), 0);
      // The call above may have narrowed the mode, so it was set again first. With false,
      // preparing an existing directory must not touch it.
      EXPECT_TRUE(prepare_signin_dir(SigninDir{dir.path, false}).ok());
      ASSERT_EQ(::lstat(dir.path.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, c.mode) << std::oct << c.mode;
    }
  }
}

TEST(SigninDir, InTheSharedTemporaryDirectoryOthersAreRefused) {
  tamzo_test::ScratchDir temp;
  const std::filesystem::path real = temp.path() / "real";
  std::filesystem::create_directory(real);
  const std::filesystem::path link = temp.path() / "tamzo-signin-link";
  // The link leads to a real directory of this user. Following it would find nothing to object to,
  // so the refusal has to come from looking at the link itself.
  std::filesystem::create_directory_symlink(real, link);
  const std::filesystem::path file = temp.path() / "tamzo-signin-file";
  tamzo_test::write_file(file, "x");

  struct Case {
    const char* what;
    std::filesystem::path path;
  };
  std::vector<Case> cases = {{"a symbolic link", link}, {"a file", file}};
  const std::filesystem::path foreign = temp.path() / "tamzo-signin-foreign";
  std::filesystem::create_directory(foreign);
  // Giving a directory to another user normally takes root, so this case joins the list only when
  // the change works. Otherwise the test runs with the other two.
  if (::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0) {
    cases.push_back({"another user's directory", foreign});
  }
  for (const Case& c : cases) {
    const SigninDir dir{c.path, true};
    const base::Status made = prepare_signin_dir(dir);
    EXPECT_FALSE(made.ok()) << c.what;
    if (made.ok()) continue;
    EXPECT_FALSE(made.error().empty()) << c.what;
    // The check used before reading the stamp must agree with the one used before locking, or one
    // of them would use a place that the other refuses.
    EXPECT_FALSE(signin_dir_is_trusted(dir)) << c.what;
    // Outside the shared temporary directory the same places are taken as they are.
    EXPECT_EQ(signin_dir_is_trusted(SigninDir{c.path, false}), true) << c.what;
  }
  // The flag only switches off the checks for the shared folder. A directory still has to exist in
  // the end, and a regular file in its place makes that impossible.
  EXPECT_FALSE(prepare_signin_dir(SigninDir{file, false}).ok()) << "a file is no directory";
}

}  // namespace
}  // namespace tamzo::signin

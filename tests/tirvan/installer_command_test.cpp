/*
 * Checks the command line built for an installer path, without running it or needing the file to
 * exist. A table pairs paths with whole argument vectors, and the test also holds the flags that
 * are the same for all of them.
 */
#include "src/tirvan/installer_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CommandCase {
  const char* file;
  std::vector<std::string> argv;
};

// The last extension of the file name decides, in any case of letters: `setup.exe.msi` goes to
// msiexec, `setup.msi.exe` does not, and the `.msi` of a folder does not count. Spaces and a byte
// that is not UTF-8 pass through unchanged.
const CommandCase kCommandCases[] = {
    {"/t/setup.exe", {"cmd", "/C", "start", "", "/wait", "/t/setup.exe", "/S"}},
    {"/t/setup.msi", {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/t/setup.msi", "/qn"}},
    {"/t/Setup.MSI", {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/t/Setup.MSI", "/qn"}},
    {"/t/setup.exe.msi",
     {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/t/setup.exe.msi", "/qn"}},
    {"/t/setup.msi.exe", {"cmd", "/C", "start", "", "/wait", "/t/setup.msi.exe", "/S"}},
    {"/t/tool.AppImage", {"cmd", "/C", "start", "", "/wait", "/t/tool.AppImage", "/S"}},
    {"/t/tool.deb", {"cmd", "/C", "start", "", "/wait", "/t/tool.deb", "/S"}},
    {"/t/x.msi/setup.exe", {"cmd", "/C", "start", "", "/wait", "/t/x.msi/setup.exe", "/S"}},
    {"/my files/a b.msi",
     {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/my files/a b.msi", "/qn"}},
    {"/t/\xFF.msi", {"cmd", "/C", "start", "", "/wait", "msiexec", "/i", "/t/\xFF.msi", "/qn"}},
};

TEST(InstallerCommand, ChoosesMsiexecByTheFileNameAlone) {
  for (const CommandCase& c : kCommandCases) {
    const platform::Command command = tamzo::catalogue_installer_command(c.file);
    // Comparing the whole vector also fixes the empty title before `/wait`.
    EXPECT_EQ(command.argv, c.argv) << c.file;
    EXPECT_TRUE(command.no_window) << c.file;
    EXPECT_EQ(command.stdin_mode, platform::Stdio::kInherit) << c.file;
    EXPECT_EQ(command.stdout_mode, platform::Stdio::kInherit) << c.file;
    EXPECT_EQ(command.stderr_mode, platform::Stdio::kInherit) << c.file;
  }
}

}  // namespace

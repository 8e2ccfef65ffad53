#include "platform/program_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

// Replaces every "$D" in a template with the scratch folder.
std::string expand(std::string text, const std::string& folder) {
  for (std::size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, folder);
  return text;
}

TEST(FindProgram, Table) {
  tamzo_test::ScratchDir dir;
  dir.write("a/tool", "#!/bin/sh\n", 0644);  // not executable
  dir.write("b/tool", "#!/bin/sh\n", 0755);
  dir.write("c/tool", "#!/bin/sh\n", 0755);
  dir.write("a/only-plain", "", 0644);
  std::filesystem::create_directories(dir.path() / "d" / "folder-tool");
  dir.write("here", "#!/bin/sh\n", 0755);
  const std::string d = dir.path().string();

  struct Case {
    const char* name;
    std::optional<const char*> path;  // nullopt: PATH unset
    const char* expected;             // "!" + error text for a failure
  };
  const Case cases[] = {
      {"tool", "$D/b:$D/c", "$D/b/tool"},
      {"tool", "$D/a:$D/c", "$D/c/tool"},
      {"tool", "$D/missing:$D/c:$D/b", "$D/c/tool"},
      {"only-plain", "$D/a:$D/b", "!Permission denied"},
      {"tool", "$D/d", "!No such file or directory"},
      {"folder-tool", "$D/d", "!No such file or directory"},
      {"tool", "", "!No such file or directory"},
      {"", "$D/b", "!No such file or directory"},
      {"here", "$D/missing:", "./here"},
      {"here", ":$D/missing", "./here"},
      {"here", "$D/missing::$D/b", "./here"},
      {"./relative/name", "$D/b", "./relative/name"},
      {"/absolute/never/checked", "$D/b", "/absolute/never/checked"},
      {"sh", std::nullopt, "/bin/sh"},
  };
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  for (const Case& c : cases) {
    const std::string path = c.path ? expand(*c.path, d) : "";
    auto found = platform::find_program(
        c.name, c.path ? std::optional<std::string_view>(path) : std::nullopt);
    const std::string label = std::string(c.name) + " on " + (c.path ? *c.path : "(unset)");
    const std::string expected = expand(c.expected, d);
    if (expected.starts_with('!')) {
      EXPECT_FALSE(found.ok()) << label << " found " << found.value();
      if (found.ok()) continue;
      EXPECT_EQ("!" + found.error(), expected) << label;
    } else {
      EXPECT_TRUE(found.ok()) << label << ": " << found.error();
      if (!found.ok()) continue;
      EXPECT_EQ(found.value(), expected) << label;
    }
  }
  std::filesystem::current_path(old_cwd);
}

}  // namespace

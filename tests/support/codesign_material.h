// The code-signing material of the tests (a test authority, publisher certificates and
// programs signed with them), made by tools/make-test-codesign.sh in the build folder before
// the first test of the program that includes this header.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process.h"

namespace tamzo_test {

inline const std::filesystem::path kCodesignMaterial = TAMZO_TEST_CODESIGN_DIR;

class CodesignMaterial : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::Command command;
    command.argv = {"bash", TAMZO_MAKE_TEST_CODESIGN, kCodesignMaterial.string()};
    command.stderr_mode = platform::Stdio::kInherit;
    auto made = platform::system_process_starter().run_wait(command);
    ASSERT_TRUE(made && made.value() == 0) << "tools/make-test-codesign.sh failed";
  }
};
inline ::testing::Environment* const kCodesignMaterialEnvironment =
    ::testing::AddGlobalTestEnvironment(new CodesignMaterial);

}  // namespace tamzo_test

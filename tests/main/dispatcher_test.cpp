#include "src/main/dispatcher.h"

#include <gtest/gtest.h>

#include "context/access_control.h"

namespace tamzo {
namespace {

TEST(Dispatcher, ServesTwentySevenNamesWithTheirRunModes) {
  const std::pair<const char*, RunMode> expected[] = {
      {"tts_stop", RunMode::kInline},
      {"tts_speak", RunMode::kInline},
      {"tts_available", RunMode::kInline},
      {"tamzo_gate_open", RunMode::kInline},
      {"tamzo_gate_show", RunMode::kInline},
      {"tamzo_app_ready", RunMode::kInline},
      {"tamzo_window_ctl", RunMode::kTask},
      {"tamzo_open_window", RunMode::kTask},
      {"tamzo_open_app_window", RunMode::kInline},
      {"tamzo_signin_state", RunMode::kInline},
      {"tamzo_signin_mint", RunMode::kTaskPool},
      {"tamzo_signin_share", RunMode::kTaskPool},
      {"tamzo_signin_forget", RunMode::kTaskPool},
      {"tamzo_signin_forget_here", RunMode::kTaskPool},
      {"tamzo_update_begin", RunMode::kInline},
      {"tamzo_update_chunk", RunMode::kInline},
      {"tamzo_update_install", RunMode::kInline},
      {"tamzo_tirvan_begin", RunMode::kInline},
      {"tamzo_tirvan_chunk", RunMode::kInline},
      {"tamzo_tirvan_cancel", RunMode::kInline},
      {"tamzo_tirvan_install", RunMode::kTaskPool},
      {"tamzo_tirvan_installed", RunMode::kTaskPool},
      {"tamzo_tirvan_launch", RunMode::kInline},
      {"tamzo_rd_start", RunMode::kTask},
      {"tamzo_rd_set_password", RunMode::kTask},
      {"tamzo_rd_new_password", RunMode::kTask},
      {"tamzo_rd_info", RunMode::kTask},
  };
  EXPECT_EQ(served_commands().size(), std::size(expected));
  for (const auto& [name, mode] : expected) {
    const ServedCommand* command = find_served_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, mode) << name;
  }
}

TEST(Dispatcher, EveryServedNameIsGrantedAndOnlyTheThreeZuviNamesAreNotServed) {
  std::vector<std::string_view> unserved;
  for (std::string_view name : application_commands()) {
    if (!find_served_command(name)) unserved.push_back(name);
  }
  EXPECT_EQ(unserved, (std::vector<std::string_view>{"zuvi_devtools", "zuvi_private_window",
                                                     "zuvi_set_options"}));
}

TEST(Dispatcher, NearMissesAreUnknown) {
  for (const char* name :
       {"TAMZO_GATE_OPEN", "tamzo_gate_open ", " tamzo_gate_open", "tamzo_gate_ope",
        "tamzo_gate_openn", "Tts_stop", "tts_", "", "plugin:event|listen"}) {
    EXPECT_EQ(find_served_command(name), nullptr) << '"' << name << '"';
  }
  EXPECT_EQ(find_served_command(std::string_view("tts_stop\0", 9)), nullptr);
}

}  // namespace
}  // namespace tamzo

/*
 * Checks the table that maps command names to their functions. Its entries must be in strict byte
 * order, each must be found by its exact name, and lookup must give null for everything else. The
 * table is also compared with the list of granted application commands, in both directions.
 */
#include "src/main/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "context/access_control.h"

namespace tamzo {
namespace {

TEST(Dispatcher, ServedNamesAreInByteOrderAndEachFindsItsOwnCommand) {
  const auto served = served_commands();
  ASSERT_FALSE(served.empty());
  for (std::size_t i = 1; i < served.size(); ++i) {
    // Strictly less, so a duplicate name fails as well as a misplaced one.
    EXPECT_LT(served[i - 1].name, served[i].name) << "after " << served[i - 1].name;
  }
  for (const ServedCommand& command : served) {
    // Compares addresses: lookup has to return the table's own entry, not a copy of it.
    EXPECT_EQ(find_served_command(command.name), &command) << command.name;
    EXPECT_NE(command.run, nullptr) << command.name;
  }
}

// A command added to one list but not the other fails here. The three names are compared in the
// order in which application_commands() lists them.
TEST(Dispatcher, EveryServedNameIsGrantedAndOnlyTheThreeZuviNamesAreNotServed) {
  std::vector<std::string_view> unserved;
  for (std::string_view name : application_commands()) {
    if (!find_served_command(name)) unserved.push_back(name);
  }
  EXPECT_EQ(unserved, (std::vector<std::string_view>{"zuvi_devtools", "zuvi_private_window",
                                                     "zuvi_set_options"}));
  const auto granted = application_commands();
  for (const ServedCommand& command : served_commands()) {
    EXPECT_NE(std::find(granted.begin(), granted.end(), command.name), granted.end())
        << command.name;
  }
}

// Near misses of one name: other case, blanks around it, a letter short or more, a NUL after.
std::vector<std::string> near_misses(std::string_view name) {
  // Needs a name that is not empty and starts with a lower-case letter; otherwise `capital` would
  // equal the name itself and not be a miss.
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string capital(name);
  capital[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capital[0])));
  std::string doubled(name);
  doubled += name.back();
  std::string with_nul(name);
  with_nul += '\0';
  return {upper,
          capital,
          std::string(name) + " ",
          " " + std::string(name),
          std::string(name.substr(0, name.size() - 1)),
          std::string(name.substr(1)),
          doubled,
          with_nul};
}

TEST(Dispatcher, NearMissesOfEveryServedNameAreUnknown) {
  for (const ServedCommand& command : served_commands()) {
    for (const std::string& miss : near_misses(command.name)) {
      // The byte count tells apart misses that look alike in the output, such as the one with a
      // NUL at its end.
      EXPECT_EQ(find_served_command(miss), nullptr)
          << '"' << miss << "\" (" << miss.size() << " bytes), near " << command.name;
    }
  }
}

TEST(Dispatcher, OtherNamesAreUnknown) {
  for (const char* name : {"TAMZO_GATE_OPEN", "tamzo_gate_open ", " tamzo_gate_open",
                           "tamzo_gate_ope", "tamzo_gate_openn", "Tts_stop", "tts_", "", "tamzo_",
                           "plugin:event|listen", "zuvi_devtools", "zuvi_set_options"}) {
    EXPECT_EQ(find_served_command(name), nullptr) << '"' << name << '"';
  }
  // The explicit length of 9 takes in the NUL after the eight letters, which a conversion from a
  // plain C string would drop.
  EXPECT_EQ(find_served_command(std::string_view("tts_stop\0", 9)), nullptr);
}

}  // namespace
}  // namespace tamzo

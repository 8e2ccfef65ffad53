/*
 * Runs choose_start_address over a table of argument lists and expects either the first argument
 * back, unchanged, or the panel address passed as fallback.
 */
#include "src/main/start_address.h"

#include <gtest/gtest.h>

namespace tamzo {
namespace {

constexpr const char* kPanel = "https://app.tamzo.example/app/fenwardesk?standalone=1&sv=1.0.0.11";

struct Case {
  std::vector<std::string> arguments;
  bool accepted;
};

TEST(ChooseStartAddress, AcceptsOnlyHttpsOnThePanelHostLetterForLetter) {
  // Scheme and host decide; port, path, query and fragment do not. Letter case in both is ignored,
  // yet a trailing dot makes a different host. Only the first argument counts, so a good address
  // in second place is refused.
  const Case cases[] = {
      {{}, false},
      {{"https://app.tamzo.example/other/path?q=1#frag"}, true},
      {{"https://app.tamzo.example:8443/app/x"}, true},
      {{"HTTPS://app.tamzo.example/app/x"}, true},
      {{"https://APP.Tamzo.EXAMPLE/app/x"}, true},
      {{"https://app%2Etamzo.example/"}, true},        // the host is percent-decoded first
      {{"  https://app.tamzo.example/\t"}, true},      // the parser strips these
      {{"https://user:pw@app.tamzo.example/"}, true},  // credentials are not compared
      {{"https://app.tamzo.example/x", "ignored"}, true},
      {{"http://app.tamzo.example/app/x"}, false},
      {{"https://www.tamzo.example/app/x"}, false},
      {{"https://app.tamzo.example./app/x"}, false},
      {{"https://app.tamzo.example.evil/"}, false},
      {{"wss://app.tamzo.example/"}, false},
      {{"not a url"}, false},
      {{""}, false},
      {{"https://app.tamzo.example/\xff\xfe"}, false},  // not valid UTF-8
      {{"junk", "https://app.tamzo.example/app/y"}, false},
  };
  for (const Case& c : cases) {
    // An accepted address comes back as typed, with its blanks and capitals. The row without
    // arguments is not accepted, so front() never runs on an empty vector.
    std::string expected = c.accepted ? c.arguments.front() : kPanel;
    EXPECT_EQ(choose_start_address(c.arguments, kPanel), expected)
        << (c.arguments.empty() ? "(no argument)" : c.arguments.front());
  }
}

}  // namespace
}  // namespace tamzo

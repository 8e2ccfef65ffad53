/*
 * Checks that the page script is preceded by two lines setting the panel address and start
 * language as quoted literals.
 */
#include "src/main/page_script_compose.h"

#include <gtest/gtest.h>

namespace tamzo {
namespace {

TEST(ComposePageScript, GlobalsThenThePageScriptUnchanged) {
  EXPECT_EQ(compose_page_script("https://h/a?b#c", "fa", "/*page*/\n"),
            "window.__TZ_PANEL_URL=\"https://h/a?b#c\";\n"
            "window.__TZ_BOOT_LANG=\"fa\";\n"
            "/*page*/\n");
}

// An unknown language still gets its line, with an empty string, so the page finds the variable
// defined.
TEST(ComposePageScript, EmptyLanguageAndQuotesAreWrittenAsLiterals) {
  EXPECT_EQ(compose_page_script("https://h/\"x\\y", "", ""),
            "window.__TZ_PANEL_URL=\"https://h/\\\"x\\\\y\";\n"
            "window.__TZ_BOOT_LANG=\"\";\n");
}

}  // namespace
}  // namespace tamzo

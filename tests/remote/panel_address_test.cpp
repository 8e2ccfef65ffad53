// The remote-desktop commands compose the panel address themselves; it must stay the one
// that start-up uses.
#include <gtest/gtest.h>

#include "src/main/addresses.h"
#include "src/remote/remote_build.h"

namespace {

TEST(BuiltInPanelAddress, IsStartUpsPanelAddress) {
  EXPECT_EQ(tamzo::remote::built_in_panel_address(), tamzo::panel_address());
}

}  // namespace

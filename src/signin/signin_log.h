// The sign-in log line: "[tamzo-signin] " and the message, one line on standard error.
#pragma once

#include <string_view>

namespace tamzo {

void log_signin(std::string_view message);

}  // namespace tamzo

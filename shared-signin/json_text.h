// Writing the fixed JSON forms of the sign-in library by hand.
#pragma once

#include <string_view>

#include "base/secret_string.h"

namespace tamzo::signin {

// Appends `text` as a JSON string: in double quotes, with '"' and '\' escaped, the control
// characters as \b \f \n \r \t or \u00xx, and every other byte as it is.
void append_json_string(base::SecretString& out, std::string_view text);

}  // namespace tamzo::signin

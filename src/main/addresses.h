// The panel address and the tests the shell makes on address texts.
#pragma once

#include <string>
#include <string_view>

namespace tamzo {

// "https://<application host>/app/fenwardesk?standalone=1&sv=1.0.0.11".
const std::string& panel_address();

// Whether a text names a web address: it begins with "http", ignoring ASCII case and the
// leading C0 controls and spaces that the URL parser strips.
bool is_web_address_text(std::string_view text);

}  // namespace tamzo

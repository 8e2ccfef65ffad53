// Which address the main window starts on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tamzo {

// `arguments` are the command-line arguments after the program's name. The first one
// is the start address, letter for letter, when it parses as an https URL whose host
// equals the panel address's host; otherwise the panel address is. Later arguments
// play no part.
std::string choose_start_address(const std::vector<std::string>& arguments, std::string_view panel);

}  // namespace tamzo

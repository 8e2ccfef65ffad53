// The PowerShell scripts that start the engine elevated, and the password rules.
#pragma once

#include <string>
#include <string_view>

namespace tamzo::remote {

// `text` ready to stand between single quotes in a PowerShell script: each character that
// PowerShell reads as a single quote (U+0027, U+2018, U+2019, U+201A, U+201B) is doubled,
// so the text cannot end the string.
std::string powershell_single_quoted_body(std::string_view text);

// The engine's password rules: at least 8 characters, at most 128 bytes of UTF-8, and no
// double quote or single-quote character.
bool is_acceptable_password(std::string_view password);

// Starts the engine elevated and hidden with "--install-service"; PowerShell does not wait.
std::string install_service_script(std::string_view engine);

// Starts the engine elevated and hidden with "--password" and the password, and waits for
// it. The password is double-quoted for the engine's command line, its trailing
// backslashes doubled, so the engine reads it back as one argument.
std::string set_password_script(std::string_view engine, std::string_view password);

}  // namespace tamzo::remote

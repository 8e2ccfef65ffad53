#include "src/remote/engine_scripts.h"

#include <cstddef>

namespace tamzo::remote {
namespace {

// The typographic single quotes U+2018 to U+201B in UTF-8: E2 80 98 to E2 80 9B.
bool is_typographic_single_quote(std::string_view text, std::size_t position) {
  if (position + 2 >= text.size()) return false;
  const auto byte = [&text, position](std::size_t offset) {
    return static_cast<unsigned char>(text[position + offset]);
  };
  return byte(0) == 0xe2 && byte(1) == 0x80 && byte(2) >= 0x98 && byte(2) <= 0x9b;
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    if ((static_cast<unsigned char>(byte) & 0xc0) != 0x80) ++count;
  }
  return count;
}

// The argument as it must appear on a Windows command line: in double quotes, with the
// backslashes before the closing quote doubled. It holds no double quote of its own.
std::string command_line_quoted(std::string_view argument) {
  std::size_t trailing = 0;
  while (trailing < argument.size() && argument[argument.size() - 1 - trailing] == '\\') {
    ++trailing;
  }
  std::string quoted = "\"";
  quoted.append(argument);
  quoted.append(trailing, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace

std::string powershell_single_quoted_body(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      out += "''";
    } else if (is_typographic_single_quote(text, i)) {
      const std::string_view quote = text.substr(i, 3);
      out.append(quote);
      out.append(quote);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool is_acceptable_password(std::string_view password) {
  if (password.size() > 128 || count_characters(password) < 8) return false;
  for (std::size_t i = 0; i < password.size(); ++i) {
    if (password[i] == '"' || password[i] == '\'' || is_typographic_single_quote(password, i)) {
      return false;
    }
  }
  return true;
}

std::string install_service_script(std::string_view engine) {
  return "Start-Process -FilePath '" + powershell_single_quoted_body(engine) +
         "' -ArgumentList '--install-service' -Verb RunAs -WindowStyle Hidden";
}

std::string set_password_script(std::string_view engine, std::string_view password) {
  return "Start-Process -FilePath '" + powershell_single_quoted_body(engine) +
         "' -ArgumentList '--password','" +
         powershell_single_quoted_body(command_line_quoted(password)) +
         "' -Verb RunAs -WindowStyle Hidden -Wait";
}

}  // namespace tamzo::remote

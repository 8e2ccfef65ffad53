// Test helper: reads back the Start-Process scripts the remote-desktop commands write, the
// way PowerShell and the Windows command line would, so that tests check what the engine
// receives rather than the script's spelling.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tamzo_test {

// Bytes of the single-quote character at `position` (U+0027, or U+2018 to U+201B), or 0.
inline std::size_t single_quote_length(std::string_view text, std::size_t position) {
  if (position < text.size() && text[position] == '\'') return 1;
  if (position + 2 < text.size() && text[position] == '\xe2' && text[position + 1] == '\x80') {
    const auto last = static_cast<unsigned char>(text[position + 2]);
    if (last >= 0x98 && last <= 0x9b) return 3;
  }
  return 0;
}

struct StartProcess {
  std::string file_path;
  std::vector<std::string> argument_list;
  std::string rest;  // everything after the argument list
};

// A PowerShell verbatim string at `position`: two quote characters in a row stand for the
// second one; a lone one ends the string. Moves `position` past it.
inline std::optional<std::string> read_verbatim_string(std::string_view script,
                                                       std::size_t& position) {
  std::size_t quote = single_quote_length(script, position);
  if (quote == 0) return std::nullopt;
  position += quote;
  std::string value;
  while (position < script.size()) {
    quote = single_quote_length(script, position);
    if (quote == 0) {
      value += script[position++];
      continue;
    }
    const std::size_t next = single_quote_length(script, position + quote);
    if (next == 0) {
      position += quote;
      return value;
    }
    value.append(script.substr(position + quote, next));
    position += quote + next;
  }
  return std::nullopt;  // unterminated
}

// "Start-Process -FilePath '<file>' -ArgumentList '<a>'[,'<b>'...]<rest>".
inline std::optional<StartProcess> read_start_process(std::string_view script) {
  constexpr std::string_view kHead = "Start-Process -FilePath ";
  constexpr std::string_view kArguments = " -ArgumentList ";
  if (script.substr(0, kHead.size()) != kHead) return std::nullopt;
  std::size_t position = kHead.size();
  StartProcess parsed;
  auto file = read_verbatim_string(script, position);
  if (!file) return std::nullopt;
  parsed.file_path = *file;
  if (script.substr(position, kArguments.size()) != kArguments) return std::nullopt;
  position += kArguments.size();
  while (true) {
    auto argument = read_verbatim_string(script, position);
    if (!argument) return std::nullopt;
    parsed.argument_list.push_back(*argument);
    if (position >= script.size() || script[position] != ',') break;
    ++position;
  }
  parsed.rest = std::string(script.substr(position));
  return parsed;
}

// Splits the arguments part of a Windows command line as the C runtime does: white space
// separates outside double quotes; 2n backslashes before a quote give n and the quote
// toggles quoting, 2n+1 give n and a literal quote; other backslashes are literal.
inline std::vector<std::string> split_windows_arguments(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '\\') {
        std::size_t count = 0;
        while (i < line.size() && line[i] == '\\') {
          ++count;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          argument.append(count / 2, '\\');
          if (count % 2 == 1) argument += line[i++];
        } else {
          argument.append(count, '\\');
        }
      } else if (line[i] == '"') {
        quoted = !quoted;
        ++i;
      } else {
        argument += line[i++];
      }
    }
    arguments.push_back(argument);
  }
}

// What the engine receives from Start-Process: the argument list joined with spaces, then
// split by the command-line rules.
inline std::vector<std::string> engine_arguments(const StartProcess& start) {
  std::string line;
  for (const std::string& argument : start.argument_list) {
    if (!line.empty()) line += ' ';
    line += argument;
  }
  return split_windows_arguments(line);
}

}  // namespace tamzo_test

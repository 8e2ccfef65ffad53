#include "src/main/boot_language.h"

#include <limits>

#include "base/utf8.h"
#include "base/white_space.h"

namespace tamzo {
namespace {

// The last run of non-White_Space code points of valid UTF-8 text.
std::string_view last_word(std::string_view text) {
  std::size_t word_start = 0;
  std::size_t word_end = 0;
  bool in_word = false;
  std::size_t position = 0;
  while (position < text.size()) {
    const base::Utf8Char next = base::utf8_char_at(text, position);
    const bool space = base::is_white_space(next.code_point);
    if (!space) {
      if (!in_word) word_start = position;
      word_end = position + next.length;
    }
    in_word = !space;
    position += next.length;
  }
  return text.substr(word_start, word_end - word_start);
}

}  // namespace

std::vector<std::string> boot_language_candidates(const BootLanguageKeys& keys) {
  std::vector<std::string> candidates;
  if (keys.manufacturer) candidates.push_back(*keys.manufacturer);
  const std::size_t first_dot = keys.identifier.find('.');
  if (first_dot != std::string::npos) {
    const std::size_t start = first_dot + 1;
    const std::size_t end = keys.identifier.find('.', start);
    candidates.push_back(
        keys.identifier.substr(start, end == std::string::npos ? end : end - start));
  }
  return candidates;
}

std::optional<std::uint32_t> parse_installer_language(std::string_view reg_output) {
  std::string_view word = last_word(reg_output);
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::string boot_language_for_langid(std::uint32_t langid) {
  switch (langid & 0x3ff) {
    case 0x29:
      return "fa";
    case 0x09:
      return "en";
    case 0x01:
      return "ar";
    default:
      return "";
  }
}

std::string read_boot_language(const BootLanguageKeys& keys, platform::ProcessStarter& starter) {
  const std::string product = keys.product_name.value_or("");
  for (const std::string& candidate : boot_language_candidates(keys)) {
    platform::Command command;
    command.argv = {"reg", "query", "HKCU\\Software\\" + candidate + "\\" + product, "/v",
                    "Installer Language"};
    command.no_window = true;
    auto output = starter.run_capture_stdout(command);
    if (!output) continue;
    if (auto langid = parse_installer_language(base::lossy_utf8(output->standard_output))) {
      return boot_language_for_langid(*langid);
    }
  }
  return "";
}

}  // namespace tamzo

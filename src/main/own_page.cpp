/*
 * Decides by label, scheme and host; the form that takes a window feeds its present state into the
 * other.
 */
#include "src/main/own_page.h"

#include "src/main/addresses.h"
#include "url/url.h"

namespace tamzo {

bool is_own_page(std::string_view label, const std::optional<std::string>& current_address,
                 std::string_view panel) {
  auto reference = url::parse(panel);
  if (!current_address) return false;
  auto current = url::parse(*current_address);
  // An address that does not parse, on either side, means no, so both hosts can be read below.
  if (!current || !reference) return false;
  if (current->scheme() != "https") return false;
  if (current->host() != reference->host()) return false;
  return label == "main";
}

bool is_own_page(const fw::Window& window) {
  return is_own_page(window.label(), window.current_url(), panel_address());
}

}  // namespace tamzo

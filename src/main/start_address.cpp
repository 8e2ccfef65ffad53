#include "src/main/start_address.h"

#include "url/url.h"

namespace tamzo {

std::string choose_start_address(const std::vector<std::string>& arguments,
                                 std::string_view panel) {
  if (arguments.empty()) return std::string(panel);
  auto candidate = url::parse(arguments.front());
  auto reference = url::parse(panel);
  if (!candidate || !reference) return std::string(panel);
  if (candidate->scheme() != "https" || !candidate->host() ||
      candidate->host() != reference->host()) {
    return std::string(panel);
  }
  return arguments.front();
}

}  // namespace tamzo

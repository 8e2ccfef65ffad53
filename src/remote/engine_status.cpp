#include "src/remote/engine_status.h"

#include "platform/json_depth.h"

#include <cstddef>
#include <optional>

#include "base/white_space.h"

namespace tamzo::remote {
namespace {

// Deeper JSON is treated as unreadable, so that no later walk over the value (writing the
// answer, freeing it) can run out of stack.
constexpr std::size_t kMaxDepth = 128;

std::optional<std::string_view> first_object_line(std::string_view output) {
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view rest = base::trim_leading_white_space(line);
    if (!rest.empty() && rest.front() == '{') return base::trim_white_space(rest);
    start = end + 1;
  }
  return std::nullopt;
}

nlohmann::json parse_object(std::string_view line) {
  nlohmann::json value = platform::parse_json_text(line, kMaxDepth);
  if (value.is_discarded() || !value.is_object()) return nlohmann::json::object();
  return value;
}

}  // namespace

nlohmann::json engine_status(std::string_view output) {
  const std::optional<std::string_view> line = first_object_line(output);
  nlohmann::json status = line ? parse_object(*line) : nlohmann::json::object();
  status["installed"] = true;
  const auto service = status.find("service");
  const bool service_on = service != status.end() && service->is_boolean() && service->get<bool>();
  if (!service_on) status["id"] = nullptr;
  return status;
}

nlohmann::json engine_missing_status() { return nlohmann::json::object({{"installed", false}}); }

}  // namespace tamzo::remote

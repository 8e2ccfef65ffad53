// Answers one command call of a page, exactly once, from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace fw {

class Responder {
 public:
  // Receives the answer envelope ({"ok":true,"v":...} or {"ok":false,"e":"..."}) once.
  using Sink = std::function<void(std::string envelope)>;

  explicit Responder(Sink sink);

  void resolve(const nlohmann::json& value) const;
  void reject(std::string_view text) const;
  bool answered() const;

  // Copies share one answer: the first wins. When the last copy goes without an
  // answer, the call is rejected so that the page's promise never hangs.
 private:
  struct State;
  std::shared_ptr<State> state_;
};

// JSON text of a value; invalid UTF-8 in strings becomes U+FFFD.
std::string to_json_text(const nlohmann::json& value);

}  // namespace fw

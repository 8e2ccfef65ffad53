#include "framework/ipc/responder.h"

#include <atomic>

namespace fw {

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

struct Responder::State {
  Sink sink;
  std::atomic<bool> answered{false};

  void answer(std::string envelope) {
    if (answered.exchange(true)) return;
    sink(std::move(envelope));
  }
  ~State() {
    if (!answered) answer(R"({"ok":false,"e":"the command ended without an answer"})");
  }
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>()) {
  state_->sink = std::move(sink);
}

void Responder::resolve(const nlohmann::json& value) const {
  if (state_->answered) return;
  state_->answer("{\"ok\":true,\"v\":" + to_json_text(value) + "}");
}

void Responder::reject(std::string_view text) const {
  if (state_->answered) return;
  state_->answer("{\"ok\":false,\"e\":" + to_json_text(nlohmann::json(std::string(text))) + "}");
}

bool Responder::answered() const { return state_->answered; }

}  // namespace fw

// plugin:event — listen, unlisten, emit, emit_to.
#include "framework/core/core_commands.h"
#include "framework/ipc/args.h"
#include "framework/ipc/event_listeners.h"

namespace fw {
namespace {

base::Result<std::string> event_name(const ArgsOf& args) {
  auto event = required_string(args, "event");
  if (!event) return event;
  if (!is_valid_event_name(*event)) {
    return base::Error{
        invalid_args_text(args, "event", "event names may hold only letters, digits and \"-/:_\"")};
  }
  return event;
}

base::Result<std::uint64_t> handler_id(const ArgsOf& args, std::string_view key) {
  auto id = optional_u64(args, key);
  if (!id) return id.failure();
  if (!*id) return base::Error{invalid_args_text(args, key, "missing required key")};
  return **id;
}

}  // namespace

bool serve_event_command(const App& app, std::string_view command, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  const Responder& responder = invoke.responder;
  if (command == "listen" || command == "unlisten") {
    auto event = event_name(args);
    if (!event) return responder.reject(event.error()), true;
    auto id = handler_id(args, command == "listen" ? "handler" : "eventId");
    if (!id) return responder.reject(id.error()), true;
    if (command == "unlisten") {
      app.event_listeners().remove(invoke.window.label(), *event, *id);
      responder.resolve(nullptr);
    } else if (app.event_listeners().add(invoke.window.label(), *event, *id)) {
      responder.resolve(*id);
    } else {
      responder.reject("too many event listeners in this window");
    }
    return true;
  }
  if (command == "emit" || command == "emit_to") {
    auto event = event_name(args);
    if (!event) return responder.reject(event.error()), true;
    const nlohmann::json& payload = any_value(args, "payload");
    if (command == "emit") {
      app.emit(*event, payload);
      responder.resolve(nullptr);
      return true;
    }
    auto target = required_string(args, "target");
    if (!target) return responder.reject(target.error()), true;
    base::Status sent = app.emit_to(*target, *event, payload);
    if (sent) {
      responder.resolve(nullptr);
    } else {
      responder.reject(sent.error());
    }
    return true;
  }
  return false;
}

}  // namespace fw

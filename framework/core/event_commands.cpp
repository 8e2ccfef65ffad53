// plugin:event
#include "framework/core/core_commands.h"
#include "framework/ipc/args.h"
#include "framework/ipc/event_listeners.h"

namespace fw {
namespace {

// Each handler here calls this first, so a missing or invalid event name is reported before its
// other arguments are looked at.
base::Result<std::string> event_name(const ArgsOf& args) {
  auto event = required_string(args, "event");
  if (!event) return event;
  if (!is_valid_event_name(*event)) {
    return base::Error{
        invalid_args_text(args, "event", "event names may hold only letters, digits and \"-/:_\"")};
  }
  return event;
}

// Makes an optional number mandatory. The outer layer of `id` tells whether the value could be
// read, the inner one whether the key was there; `**id` takes off both.
base::Result<std::uint64_t> handler_id(const ArgsOf& args, std::string_view key) {
  auto id = optional_u64(args, key);
  if (!id) return id.failure();
  if (!*id) return base::Error{invalid_args_text(args, key, "missing required key")};
  return **id;
}

// The page picks the handler id and gets the same number back; unlisten takes it as "eventId",
// with the same window label and event name.
void listen(const App& app, std::string_view, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  auto event = event_name(args);
  if (!event) return invoke.responder.reject(event.error());
  auto id = handler_id(args, "handler");
  if (!id) return invoke.responder.reject(id.error());
  if (app.event_listeners().add(invoke.window.label(), *event, *id)) {
    invoke.responder.resolve(*id);
  } else {
    invoke.responder.reject("too many event listeners in this window");
  }
}

// Answers null whether or not such a listener existed, since the removal reports nothing here.
void unlisten(const App& app, std::string_view, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  auto event = event_name(args);
  if (!event) return invoke.responder.reject(event.error());
  auto id = handler_id(args, "eventId");
  if (!id) return invoke.responder.reject(id.error());
  app.event_listeners().remove(invoke.window.label(), *event, *id);
  invoke.responder.resolve(nullptr);
}

void emit(const App& app, std::string_view, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  auto event = event_name(args);
  if (!event) return invoke.responder.reject(event.error());
  app.emit(*event, any_value(args, "payload"));
  invoke.responder.resolve(nullptr);
}

// The event is checked before the target, so a call with both wrong is told about the event.
// Unlike emit, the sending itself can fail.
void emit_to(const App& app, std::string_view, Invoke& invoke) {
  ArgsOf args{invoke.command, invoke.body};
  auto event = event_name(args);
  if (!event) return invoke.responder.reject(event.error());
  auto target = required_string(args, "target");
  if (!target) return invoke.responder.reject(target.error());
  base::Status sent = app.emit_to(*target, *event, any_value(args, "payload"));
  if (sent) {
    invoke.responder.resolve(nullptr);
  } else {
    invoke.responder.reject(sent.error());
  }
}

// Keep in byte order by hand: this table does not pass through the sorting in commands_with, and
// its order becomes the plugin's command list.
constexpr CoreCommand kEvent[] = {
    {"emit", emit},
    {"emit_to", emit_to},
    {"listen", listen},
    {"unlisten", unlisten},
};

}  // namespace

std::span<const CoreCommand> event_commands() { return kEvent; }

}  // namespace fw

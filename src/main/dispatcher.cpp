#include "src/main/dispatcher.h"

#include <algorithm>
#include <array>

#include "framework/ipc/args.h"
#include "framework/runtime/runtime.h"
#include "platform/process.h"
#include "src/main/addresses.h"
#include "src/main/gate_commands.h"
#include "src/main/own_page.h"
#include "src/main/speech_commands.h"
#include "src/main/window_commands.h"
#include "src/remote/remote_commands.h"
#include "src/signin/signin_commands.h"
#include "src/tirvan/catalogue_install.h"
#include "src/tirvan/program_commands.h"
#include "src/update/download_slot.h"
#include "src/update/update_commands.h"

namespace tamzo {
namespace {

using fw::ArgsOf;
using fw::Invoke;

void answer(const Invoke& call, const CommandResult& result) {
  if (result) {
    call.responder.resolve(*result);
  } else {
    call.responder.reject(result.error());
  }
}

// Answers a reader's rejection; true when there was one.
template <class T>
bool refused(const Invoke& call, const base::Result<T>& read) {
  if (read) return false;
  call.responder.reject(read.error());
  return true;
}

ArgsOf args_of(const Invoke& call) { return ArgsOf{call.command, call.body}; }

// The value of type Slot from managed state (a download slot, the lock renewer, the speech
// stop run).
template <class Slot>
base::Result<Slot*> slot_state(const Invoke& call, std::string_view type_name) {
  if (Slot* slot = call.app.try_state<Slot>()) return slot;
  return base::Error{"state `" + std::string(type_name) + "` is not managed for command `" +
                     call.command + "`"};
}

// Runs `body` on the runtime's blocking pool and answers its result. A job that did not
// complete answers `lost` (or, when empty, the runtime's own description).
template <class Body>
void answer_from_pool(const Invoke& call, Body body, std::string_view lost) {
  auto done = call.app.runtime().spawn_blocking(std::move(body)).wait();
  if (!done) return call.responder.reject(lost.empty() ? done.error() : std::string(lost));
  answer(call, *done);
}

// ---- speech ----

void run_tts_stop(Invoke& call) {
  auto stop_run = slot_state<SpeechStopRun>(call, "SpeechStopRun");
  if (refused(call, stop_run)) return;
  answer(call, tts_stop(**stop_run, platform::system_process_starter()));
}

void run_tts_speak(Invoke& call) {
  auto stop_run = slot_state<SpeechStopRun>(call, "SpeechStopRun");
  if (refused(call, stop_run)) return;
  ArgsOf args = args_of(call);
  auto text = fw::required_string(args, "text");
  if (refused(call, text)) return;
  auto lang = fw::optional_string(args, "lang");
  if (refused(call, lang)) return;
  auto rate = fw::optional_f32_or(args, "rate", 1.0f);
  if (refused(call, rate)) return;
  answer(call, tts_speak(**stop_run, platform::system_process_starter(), *text, *lang, *rate));
}

void run_tts_available(Invoke& call) {
  answer(call, tts_available(platform::system_process_starter()));
}

// ---- gates ----

void run_gate_open(Invoke& call) { answer(call, tamzo_gate_open(call.window)); }
void run_gate_show(Invoke& call) { answer(call, tamzo_gate_show(call.window)); }
void run_app_ready(Invoke& call) { answer(call, tamzo_app_ready(call.window)); }

// ---- windows ----

void run_window_ctl(Invoke& call) {
  ArgsOf args = args_of(call);
  auto op = fw::required_string(args, "op");
  if (refused(call, op)) return;
  auto width = fw::optional_double(args, "width");
  if (refused(call, width)) return;
  auto height = fw::optional_double(args, "height");
  if (refused(call, height)) return;
  answer(call, tamzo_window_ctl(call.window, *op, *width, *height));
}

void run_open_window(Invoke& call) {
  ArgsOf args = args_of(call);
  auto address = fw::required_string(args, "url");
  if (refused(call, address)) return;
  auto width = fw::optional_double(args, "width");
  if (refused(call, width)) return;
  auto height = fw::optional_double(args, "height");
  if (refused(call, height)) return;
  auto label = fw::optional_string(args, "label");
  if (refused(call, label)) return;
  auto title = fw::optional_string(args, "title");
  if (refused(call, title)) return;
  answer(call, tamzo_open_window(call.app, *address, *width, *height, *label, *title));
}

void run_open_app_window(Invoke& call) {
  auto address = fw::required_string(args_of(call), "url");
  if (refused(call, address)) return;
  answer(call, tamzo_open_app_window(*address, platform::system_process_starter()));
}

// ---- sign-in ----

// The contexts of the call's sign-in jobs, with the application's lock renewer.
base::Result<MakeSigninContext> signin_contexts(const Invoke& call) {
  auto renewer = slot_state<signin::LockRenewer>(call, "LockRenewer");
  if (!renewer) return renewer.failure();
  return system_signin_contexts(**renewer);
}

void run_signin_state(Invoke& call) {
  auto contexts = signin_contexts(call);
  if (refused(call, contexts)) return;
  answer(call, tamzo_signin_state(is_own_page(call.window), *contexts));
}

void run_signin_mint(Invoke& call) {
  auto access = fw::required_string(args_of(call), "access");
  if (refused(call, access)) return;
  auto contexts = signin_contexts(call);
  if (refused(call, contexts)) return;
  answer(call, tamzo_signin_mint(is_own_page(call.window), *access, call.app.runtime(), *contexts));
}

void run_signin_share(Invoke& call) {
  auto ticket = fw::required_string(args_of(call), "ticket");
  if (refused(call, ticket)) return;
  auto contexts = signin_contexts(call);
  if (refused(call, contexts)) return;
  answer(call,
         tamzo_signin_share(is_own_page(call.window), *ticket, call.app.runtime(), *contexts));
}

void run_signin_forget(Invoke& call) {
  auto contexts = signin_contexts(call);
  if (refused(call, contexts)) return;
  answer(call, run_signin_blocking(call.app.runtime(), *contexts));
}

void run_signin_forget_here(Invoke& call) {
  auto contexts = signin_contexts(call);
  if (refused(call, contexts)) return;
  answer(call, tamzo_signin_forget_here(call.window, is_own_page(call.window), panel_address(),
                                        call.app.runtime(), *contexts));
}

// ---- downloads, update and catalogue ----

template <class Slot, class Body>
void run_begin(Invoke& call, std::string_view slot_name, Body body) {
  auto slot = slot_state<Slot>(call, slot_name);
  if (refused(call, slot)) return;
  ArgsOf args = args_of(call);
  auto filename = fw::required_string(args, "filename");
  if (refused(call, filename)) return;
  auto total = fw::optional_u64(args, "total");
  if (refused(call, total)) return;
  answer(call, body(**slot, *filename, *total));
}

void run_update_begin(Invoke& call) {
  run_begin<UpdateSlot>(call, "UpdateSlot", tamzo_update_begin);
}

void run_update_chunk(Invoke& call) {
  auto slot = slot_state<UpdateSlot>(call, "UpdateSlot");
  if (refused(call, slot)) return;
  auto data = fw::required_string_view(args_of(call), "data");
  if (refused(call, data)) return;
  answer(call, tamzo_update_chunk(call.app, **slot, *data));
}

void run_update_install(Invoke& call) {
  auto slot = slot_state<UpdateSlot>(call, "UpdateSlot");
  if (refused(call, slot)) return;
  answer(call, tamzo_update_install(call.app, **slot, platform::system_process_starter()));
}

void run_tirvan_begin(Invoke& call) {
  run_begin<CatalogueSlot>(call, "CatalogueSlot", tamzo_tirvan_begin);
}

void run_tirvan_chunk(Invoke& call) {
  auto slot = slot_state<CatalogueSlot>(call, "CatalogueSlot");
  if (refused(call, slot)) return;
  auto data = fw::required_string_view(args_of(call), "data");
  if (refused(call, data)) return;
  answer(call, tamzo_tirvan_chunk(**slot, *data));
}

void run_tirvan_cancel(Invoke& call) {
  auto slot = slot_state<CatalogueSlot>(call, "CatalogueSlot");
  if (refused(call, slot)) return;
  answer(call, tamzo_tirvan_cancel(**slot));
}

void run_tirvan_install(Invoke& call) {
  auto slot = slot_state<CatalogueSlot>(call, "CatalogueSlot");
  if (refused(call, slot)) return;
  auto kind = fw::optional_string(args_of(call), "kind");
  if (refused(call, kind)) return;
  CatalogueSlot* catalogue = *slot;
  answer_from_pool(
      call,
      [catalogue, kind = *kind] {
        return tamzo_tirvan_install(*catalogue, kind, platform::system_process_starter());
      },
      "");
}

void run_tirvan_installed(Invoke& call) {
  answer_from_pool(
      call, [] { return tamzo_tirvan_installed(platform::system_process_starter()); }, "");
}

void run_tirvan_launch(Invoke& call) {
  auto path = fw::required_string(args_of(call), "path");
  if (refused(call, path)) return;
  answer(call, tamzo_tirvan_launch(*path, platform::system_process_starter()));
}

// ---- remote desktop ----

void run_rd_start(Invoke& call) {
  answer(call, tamzo_rd_start(platform::system_process_starter()));
}

void run_rd_set_password(Invoke& call) {
  auto password = fw::required_string(args_of(call), "password");
  if (refused(call, password)) return;
  answer(call, tamzo_rd_set_password(*password, platform::system_process_starter()));
}

void run_rd_new_password(Invoke& call) {
  answer(call, tamzo_rd_new_password(platform::system_process_starter()));
}

void run_rd_info(Invoke& call) { answer(call, tamzo_rd_info(platform::system_process_starter())); }

constexpr std::array kServed = {
    ServedCommand{"tamzo_app_ready", RunMode::kInline, run_app_ready},
    ServedCommand{"tamzo_gate_open", RunMode::kInline, run_gate_open},
    ServedCommand{"tamzo_gate_show", RunMode::kInline, run_gate_show},
    ServedCommand{"tamzo_open_app_window", RunMode::kInline, run_open_app_window},
    ServedCommand{"tamzo_open_window", RunMode::kTask, run_open_window},
    ServedCommand{"tamzo_rd_info", RunMode::kTask, run_rd_info},
    ServedCommand{"tamzo_rd_new_password", RunMode::kTask, run_rd_new_password},
    ServedCommand{"tamzo_rd_set_password", RunMode::kTask, run_rd_set_password},
    ServedCommand{"tamzo_rd_start", RunMode::kTask, run_rd_start},
    ServedCommand{"tamzo_signin_forget", RunMode::kTaskPool, run_signin_forget},
    ServedCommand{"tamzo_signin_forget_here", RunMode::kTaskPool, run_signin_forget_here},
    ServedCommand{"tamzo_signin_mint", RunMode::kTaskPool, run_signin_mint},
    ServedCommand{"tamzo_signin_share", RunMode::kTaskPool, run_signin_share},
    ServedCommand{"tamzo_signin_state", RunMode::kInline, run_signin_state},
    ServedCommand{"tamzo_tirvan_begin", RunMode::kInline, run_tirvan_begin},
    ServedCommand{"tamzo_tirvan_cancel", RunMode::kInline, run_tirvan_cancel},
    ServedCommand{"tamzo_tirvan_chunk", RunMode::kInline, run_tirvan_chunk},
    ServedCommand{"tamzo_tirvan_install", RunMode::kTaskPool, run_tirvan_install},
    ServedCommand{"tamzo_tirvan_installed", RunMode::kTaskPool, run_tirvan_installed},
    ServedCommand{"tamzo_tirvan_launch", RunMode::kInline, run_tirvan_launch},
    ServedCommand{"tamzo_update_begin", RunMode::kInline, run_update_begin},
    ServedCommand{"tamzo_update_chunk", RunMode::kInline, run_update_chunk},
    ServedCommand{"tamzo_update_install", RunMode::kInline, run_update_install},
    ServedCommand{"tamzo_window_ctl", RunMode::kTask, run_window_ctl},
    ServedCommand{"tts_available", RunMode::kInline, run_tts_available},
    ServedCommand{"tts_speak", RunMode::kInline, run_tts_speak},
    ServedCommand{"tts_stop", RunMode::kInline, run_tts_stop},
};

}  // namespace

std::span<const ServedCommand> served_commands() { return kServed; }

const ServedCommand* find_served_command(std::string_view name) {
  auto it = std::lower_bound(kServed.begin(), kServed.end(), name,
                             [](const ServedCommand& c, std::string_view n) { return c.name < n; });
  if (it == kServed.end() || it->name != name) return nullptr;
  return &*it;
}

bool invoke_handler(Invoke call) {
  const ServedCommand* command = find_served_command(call.command);
  if (!command) return false;
  if (command->mode == RunMode::kInline) {
    command->run(call);
  } else {
    fw::App app = call.app;
    app.runtime().spawn([run = command->run, call = std::move(call)]() mutable { run(call); });
  }
  return true;
}

}  // namespace tamzo

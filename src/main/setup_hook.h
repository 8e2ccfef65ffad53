// The one-time set-up that opens the main window.
#pragma once

#include <string>

#include "framework/app.h"
#include "platform/process.h"

namespace tamzo {

struct SetupCapture {
  std::string window_title;
  std::string start_address;
};

// Runs on the event-loop thread before the loop starts.
base::Status setup_hook(const fw::App& app, const SetupCapture& capture,
                        platform::ProcessStarter& processes);

// The settings of the main window for the address text it opens.
fw::WindowConfig main_window_config(const SetupCapture& capture, fw::WindowAddress address,
                                    std::string initialization_script);

// The address the main window opens for `text`: the embedded stub page unless the text
// names a web address. A web address that does not parse stops the program.
fw::WindowAddress main_window_address(const std::string& text);

}  // namespace tamzo

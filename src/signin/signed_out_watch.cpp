#include "src/signin/signed_out_watch.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/utf8.h"
#include "base/white_space.h"
#include "shared-signin/signin_dir.h"
#include "shared-signin/signout_stamp.h"
#include "src/signin/signin_log.h"
#include "url/url.h"

namespace tamzo {

bool shared_signin_enabled_for(const std::optional<std::string>& value) {
  if (!value || !base::is_utf8(*value)) return true;
  return base::trim_white_space(*value) != "0";
}

bool shared_signin_enabled() {
  const char* value = std::getenv("TAMZO_SHARED_SIGNIN");
  return shared_signin_enabled_for(value ? std::optional<std::string>(value) : std::nullopt);
}

std::atomic<std::int64_t>& last_signed_out_seen() {
  static std::atomic<std::int64_t> seen{0};
  return seen;
}

bool signed_out_watch_step(const fw::Window& window, const std::string& start_address) {
  std::int64_t stamp = signin::read_signed_out_at(signin::shared_signin_dir());
  if (stamp > last_signed_out_seen().load()) {
    last_signed_out_seen().exchange(stamp);
    log_signin("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
    (void)window.clear_browsing_data();
    if (auto address = url::parse(start_address)) return window.navigate(*address).ok();
  }
  return window.read_current_url().ok();
}

void signin_watcher_thread(fw::Window window, std::string start_address) {
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!signed_out_watch_step(window, start_address)) return;
  }
}

void signin_focus_handler(const fw::Window& window, bool focused,
                          const std::string& start_address) {
  if (focused) (void)signed_out_watch_step(window, start_address);
}

}  // namespace tamzo

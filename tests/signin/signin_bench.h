// Test helper: what the shell's sign-in jobs touch, as real parts where it can be — a sign-in
// directory of its own, an HTTPS server standing in for the application server — and an
// in-memory vault that can be told to fail.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shared-signin/signin_context.h"
#include "shared-signin/signin_http.h"
#include "shared-signin/vault_record.h"
#include "src/signin/signin_job_context.h"
#include "tests/support/fake_vault.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_server.h"

namespace tamzo_test {

using namespace std::chrono_literals;

// A valid record as another app stores it.
inline const std::string kStoredRecord =
    R"({"v":1,"user_id":"u-1","refresh_token":"stored-refresh-0001","updated_at":5})";

// The path of the request by which a bench makes sure that its server is serving.
inline constexpr std::string_view kReadyPath = "/__ready";

struct Bench {
  ScratchDir temp;
  TestServer server;
  FakeVault vault;
  tamzo::signin::LockRenewer renewer;
  // The jobs' lock wait: short, so that a held lock answers soon.
  std::chrono::milliseconds lock_wait = 300ms;
  bool offline = false;  // the client talks to a port where nothing listens
  int contexts_made = 0;

  // The server's loop may not have begun when its constructor returns, and a server stopped
  // before then never ends: one answered request shows that the loop runs.
  Bench() {
    const tamzo::signin::SigninHttpClient client = context().client;
    (void)tamzo::signin::send_signin_request(
        client, {kReadyPath, "{}", std::nullopt, tamzo::signin::BodyReading::kDrop});
    contexts_made = 0;
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  std::filesystem::path dir() const { return temp.path() / "signin"; }

  tamzo::signin::SharedSigninContext context() {
    ++contexts_made;
    tamzo::signin::SharedSigninContext made =
        tamzo::signin::make_shared_signin_context(vault, renewer);
    made.dir = tamzo::signin::SigninDir{dir(), false};
    made.lock_wait = lock_wait;
    tamzo::signin::SigninClientSettings settings = tamzo::signin::default_signin_client_settings();
    settings.base_address =
        offline ? "https://localhost:" + std::to_string(closed_port()) : server.base_address();
    settings.extra_ca_pem = test_ca_pem();
    settings.request_timeout = 3s;
    made.client = tamzo::signin::make_signin_http_client(settings);
    return made;
  }
  tamzo::MakeSigninContext maker() {
    return [this] { return context(); };
  }

  FakeVault::Key key() const { return {tamzo::signin::vault_entry_ids().service, "shared"}; }
  void store(const std::string& secret) { vault.entries[key()] = secret; }
  std::optional<std::string> entry() const {
    const auto found = vault.entries.find(key());
    if (found == vault.entries.end()) return std::nullopt;
    return found->second;
  }

  std::filesystem::path lock_file() const { return dir() / "device.lock"; }
  // Another live process holds the device lock (the file was just written).
  void hold_lock() {
    std::filesystem::create_directories(dir());
    write_file(lock_file(), "1\n");
  }
  std::filesystem::path stamp_file() const { return dir() / "signed-out-at"; }
  void write_stamp(std::string_view text) {
    std::filesystem::create_directories(dir());
    write_file(stamp_file(), text);
  }

  // The requests of the test, without the bench's own.
  std::vector<SeenRequest> requests() const {
    std::vector<SeenRequest> seen;
    for (auto& request : server.requests()) {
      if (request.path != kReadyPath) seen.push_back(std::move(request));
    }
    return seen;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> seen;
    for (const auto& request : requests()) seen.push_back(request.path);
    return seen;
  }
};

// What `run` wrote on standard error (the sign-in log lines among it).
template <class F>
std::string standard_error_of(F&& run) {
  testing::internal::CaptureStderr();
  std::forward<F>(run)();
  return testing::internal::GetCapturedStderr();
}

inline std::string log_line(std::string_view message) {
  return "[tamzo-signin] " + std::string(message) + "\n";
}

}  // namespace tamzo_test

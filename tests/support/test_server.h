// Test helper: an HTTPS server on 127.0.0.1 standing in for the application server, with
// canned replies per path, replies that never come, and bodies that stall.
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace tamzo_test {

// The certificate and key the server presents; the CA that clients of the tests trust.
inline std::string server_cert_file() { return TAMZO_SIGNIN_TEST_CERT; }
inline std::string server_key_file() { return TAMZO_SIGNIN_TEST_KEY; }
inline std::string test_ca_pem() { return read_file(server_cert_file()); }

struct SeenRequest {
  std::string method;
  std::string path;
  std::string body;
  httplib::Headers headers;
};

struct CannedReply {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

enum class Behaviour { kCanned, kHang, kStallBody };

class TestServer {
 public:
  TestServer() : server_(server_cert_file().c_str(), server_key_file().c_str()) {
    if (!server_.is_valid()) throw std::runtime_error("the test server cannot load its cert");
    server_.set_keep_alive_max_count(1);
    server_.set_tcp_nodelay(true);
    server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
      handle(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is lost on a server that has not begun to listen.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;
  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      releasing_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string base_address() const { return "https://localhost:" + std::to_string(port_); }

  void reply(const std::string& path, CannedReply canned) {
    std::lock_guard lock(mutex_);
    routes_[path] = Route{Behaviour::kCanned, std::move(canned)};
  }
  void hang(const std::string& path) {
    std::lock_guard lock(mutex_);
    routes_[path] = Route{Behaviour::kHang, {}};
  }
  void stall_body(const std::string& path) {
    std::lock_guard lock(mutex_);
    routes_[path] = Route{Behaviour::kStallBody, {}};
  }

  std::vector<SeenRequest> requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Waits until the server has seen `count` requests in all, at most `limit` (a bound for a
  // stuck test, never the expected wait); false when it has not.
  bool wait_for_requests(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return seen_.size() >= count; });
  }

  // Waits until `count` replies in all have sent their status and then stalled their body,
  // at most `limit`; false when they have not.
  bool wait_for_stalled_bodies(int count, std::chrono::seconds limit = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return stalled_bodies_ >= count; });
  }

 private:
  struct Route {
    Behaviour behaviour = Behaviour::kCanned;
    CannedReply canned;
  };

  void wait_for_release() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [this] { return releasing_; });
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    Route route{Behaviour::kCanned, CannedReply{404, "", {}}};
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(SeenRequest{request.method, request.path, request.body, request.headers});
      changed_.notify_all();
      const auto found = routes_.find(request.path);
      if (found != routes_.end()) route = found->second;
    }
    switch (route.behaviour) {
      case Behaviour::kHang:
        wait_for_release();
        response.status = 500;
        return;
      case Behaviour::kStallBody:
        response.status = 200;
        response.set_chunked_content_provider("application/json",
                                              [this](std::size_t, httplib::DataSink& sink) {
                                                sink.write("{\"ti", 4);
                                                {
                                                  std::lock_guard lock(mutex_);
                                                  ++stalled_bodies_;
                                                }
                                                changed_.notify_all();
                                                wait_for_release();
                                                return false;
                                              });
        return;
      case Behaviour::kCanned:
        response.status = route.canned.status;
        for (const auto& [name, value] : route.canned.headers) response.set_header(name, value);
        response.set_content(route.canned.body, "application/json");
        return;
    }
  }

  httplib::SSLServer server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::condition_variable changed_;  // a request was seen, or a body stalled
  bool releasing_ = false;
  int stalled_bodies_ = 0;
  std::map<std::string, Route> routes_;
  std::vector<SeenRequest> seen_;
};

// A TCP port on 127.0.0.1 that accepts connections into its backlog and never speaks.
class SilentListener {
 public:
  SilentListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 16) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the silent listener cannot listen");
    }
    port_ = ntohs(address.sin_port);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  ~SilentListener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 that nothing listens on (it was bound, then let go).
inline int closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace tamzo_test

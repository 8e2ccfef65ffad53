/*
 * Sends one blocking POST per call through a libcurl loaded at run time, and judges the reply.
 * send_signin_request checks the bearer, opens the library, sets up a handle, the headers and a
 * Transfer, then runs it. curl's callbacks write the status and body into that Transfer and may
 * stop it early, so the outcome is read from the Transfer first and from curl's result code
 * second. read_json_reply then turns the reply into JSON or an error. The client is built
 * beforehand, and any CA bundle is read at that point, not per request.
 */
#include "shared-signin/signin_http.h"

#include <fstream>
#include <iterator>

#include "shared-signin/curl_library.h"
#include "shared-signin/json_reader.h"
#include "tamzo/build_settings.h"

namespace tamzo::signin {
namespace {

using Clock = std::chrono::steady_clock;

// Header lines that may hold a token: zeroed before curl frees them.
class HeaderList {
 public:
  explicit HeaderList(const CurlLibrary& curl) : curl_(curl) {}
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
  ~HeaderList() {
    for (curl_slist* item = list_; item != nullptr; item = item->next) {
      if (item->data != nullptr)
        base::wipe_bytes(item->data, std::char_traits<char>::length(item->data));
    }
    curl_.slist_free_all(list_);
  }
  bool add(const char* line) {
    // slist_append copies the line and returns null on failure, leaving the old list as it was.
    // list_ changes only on success, so the destructor can still wipe and free what was added
    // before.
    curl_slist* grown = curl_.slist_append(list_, line);
    if (grown == nullptr) return false;
    list_ = grown;
    return true;
  }
  curl_slist* get() const { return list_; }

 private:
  const CurlLibrary& curl_;
  curl_slist* list_ = nullptr;
};

// Owns one curl handle and cleans it up through the library it refers to, which must therefore
// outlive it. get() is null when easy_init failed, and the sender has to test for that.
class EasyHandle {
 public:
  explicit EasyHandle(const CurlLibrary& curl) : curl_(curl), handle_(curl.easy_init()) {}
  EasyHandle(const EasyHandle&) = delete;
  EasyHandle& operator=(const EasyHandle&) = delete;
  ~EasyHandle() {
    if (handle_ != nullptr) curl_.easy_cleanup(handle_);
  }
  CURL* get() const { return handle_; }

 private:
  const CurlLibrary& curl_;
  CURL* handle_;
};

// The state of one transfer, shared with curl's callbacks.
struct Transfer {
  const CurlLibrary* libcurl = nullptr;
  CURL* curl = nullptr;
  Clock::time_point started;
  std::chrono::milliseconds request_timeout{0};
  std::size_t max_body_bytes = 0;
  bool read_body = true;
  bool has_status = false;
  // Meaningful only once has_status is set; the body's time limit counts from here.
  Clock::time_point status_arrived;
  long status = 0;
  bool body_too_large = false;
  base::SecretString body;
};

// curl hands over one header line per call, and an empty line closes a block of headers. Returning
// anything but `length` makes curl abort the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (line != "\r\n" && line != "\n") return length;
  // The end of one response's headers: interim (1xx) responses are passed over.
  long status = 0;
  transfer.libcurl->easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  // A 103 block, for example, ends here without setting has_status, so the first time limit keeps
  // running.
  if (status < 200) return length;
  transfer.has_status = true;
  transfer.status = status;
  transfer.status_arrived = Clock::now();
  const bool success = status >= 200 && status <= 299;
  // For a 404, or a 200 with kDrop, this makes easy_perform return an error, but the status is
  // already stored and the sender goes by that.
  if (!success || !transfer.read_body) return 0;  // stop here: nothing more is needed
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // Checked before appending: with the default limit, 1048576 bytes in all are accepted and one
  // more stops the transfer.
  if (transfer.body.size() + length > transfer.max_body_bytes) {
    transfer.body_too_large = true;
    return 0;
  }
  transfer.body.append(std::string_view(data, length));
  return length;
}

// The two time limits: until the status, then again for the body.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& transfer = *static_cast<const Transfer*>(user);
  // With a limit of 8 s and a status that came after 5 s, the body has until 13 s from the start.
  // A non-zero return makes curl abort.
  const Clock::time_point from = transfer.has_status ? transfer.status_arrived : transfer.started;
  return Clock::now() - from > transfer.request_timeout ? 1 : 0;
}

// Once per process: the first request's thread initialises the library it loaded.
void init_curl_once(const CurlLibrary& curl) {
  // A local static is initialised once even when several threads arrive together; the others wait
  // for it. Later calls ignore their `curl` argument.
  static const bool initialised = curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)initialised;
}

long milliseconds(std::chrono::milliseconds duration) {
  return static_cast<long>(duration.count());
}

}  // namespace

SigninClientSettings default_signin_client_settings() {
  SigninClientSettings settings;
  settings.base_address = "https://" + std::string(tamzo::settings::kAppHost);
  settings.user_agent = std::string(kSigninUserAgent);
  settings.connect_timeout = std::chrono::seconds(4);
  settings.request_timeout = std::chrono::seconds(8);
  settings.extra_ca_pem = std::string(tamzo::settings::kTestCaPem);
  settings.system_ca_bundle = std::string(kSystemCaBundle);
  settings.max_body_bytes = kMaxReplyBodyBytes;
  settings.curl_library = std::string(kCurlLibraryFile);
  return settings;
}

SigninHttpClient make_signin_http_client(SigninClientSettings settings) {
  SigninHttpClient client;
  // Without an extra certificate the blob stays empty, and the sender then leaves curl's own CA
  // store in use.
  if (!settings.extra_ca_pem.empty()) {
    std::ifstream bundle(settings.system_ca_bundle, std::ios::binary);
    if (bundle) {
      client.ca_blob.assign(std::istreambuf_iterator<char>(bundle),
                            std::istreambuf_iterator<char>());
    }
    // Keeps the first line of the added certificate from running into the bundle's last line when
    // that has no line end.
    client.ca_blob += "\n";
    client.ca_blob += settings.extra_ca_pem;
  }
  // Moved last, because the steps above still read from `settings`.
  client.settings = std::move(settings);
  return client;
}

SigninHttpClient signin_http_client() {
  return make_signin_http_client(default_signin_client_settings());
}

std::string signin_address(const SigninHttpClient& client, std::string_view path) {
  return client.settings.base_address + std::string(path);
}

bool is_valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') continue;
    // Refusing CR and LF keeps a token from ending its header line and starting another. The
    // unsigned byte lets values from 0x80 up pass.
    if (byte < 0x20 || byte == 0x7f) return false;
  }
  return true;
}

base::Result<HttpReply, SigninNetError> send_signin_request(const SigninHttpClient& client,
                                                            const SigninRequest& request) {
  // An unusable token is refused here, before anything leaves the machine.
  if (request.bearer && !is_valid_header_value(*request.bearer)) return SigninNetError::kOffline;

  const SigninClientSettings& settings = client.settings;
  // Declared before the handle and the header list, which refer to it: destruction runs in
  // reverse, so both are cleaned up while it still exists.
  const std::optional<CurlLibrary> loaded = open_curl_library(settings.curl_library.c_str());
  if (!loaded) return SigninNetError::kOffline;
  const CurlLibrary& libcurl = *loaded;
  init_curl_once(libcurl);
  const EasyHandle handle(libcurl);
  CURL* curl = handle.get();
  if (curl == nullptr) return SigninNetError::kOffline;

  HeaderList headers(libcurl);
  // In curl, a name with nothing after its colon removes a header that curl would add by itself.
  bool headers_made = headers.add("Content-Type: application/json") &&
                      headers.add("Accept:") &&  // no headers beyond the ones named
                      headers.add("Expect:");
  if (request.bearer) {
    base::SecretString authorization("Authorization: Bearer ");
    authorization.append(*request.bearer);
    // The line is passed as a C string. The check at the top has refused zero bytes, so the token
    // cannot be cut short.
    headers_made = headers_made && headers.add(authorization.data());
  }
  if (!headers_made) return SigninNetError::kOffline;

  Transfer transfer;
  transfer.libcurl = &libcurl;
  transfer.curl = curl;
  transfer.request_timeout = settings.request_timeout;
  transfer.max_body_bytes = settings.max_body_bytes;
  transfer.read_body = request.reading == BodyReading::kRead;

  const std::string address = signin_address(client, request.path);
  libcurl.easy_setopt(curl, CURLOPT_URL, address.c_str());
  libcurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Keeps curl from using signals for its time-outs, which do not mix with several threads.
  libcurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  libcurl.easy_setopt(curl, CURLOPT_POST, 1L);
  // curl does not copy these bytes, so they must stay in place until easy_perform returns. The
  // size is given separately, so no terminating zero is needed.
  libcurl.easy_setopt(curl, CURLOPT_POSTFIELDS, request.json_body.data());
  libcurl.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                      static_cast<curl_off_t>(request.json_body.size()));
  libcurl.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  if (!settings.user_agent.empty()) {
    libcurl.easy_setopt(curl, CURLOPT_USERAGENT, settings.user_agent.c_str());
  }
  libcurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(settings.connect_timeout));
  // The callback keeps the two limits; this is the ceiling of both together.
  libcurl.easy_setopt(curl, CURLOPT_TIMEOUT_MS,
                      milliseconds(settings.request_timeout * 2 + std::chrono::seconds(1)));
  // Keeps a proxy's reply to CONNECT away from on_header, which would take its 200 for the
  // server's status.
  libcurl.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_blob ca{};
  if (!client.ca_blob.empty()) {
    ca.data = const_cast<char*>(client.ca_blob.data());
    ca.len = client.ca_blob.size();
    // curl reads straight from client.ca_blob, so the client must stay unchanged during the
    // transfer.
    ca.flags = CURL_BLOB_NOCOPY;
    libcurl.easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
  }
  libcurl.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  libcurl.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  libcurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  libcurl.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  libcurl.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  libcurl.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // curl calls the progress function only when this is 0; otherwise on_progress would never run
  // and its two limits would not apply.
  libcurl.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  // Taken just before the transfer, so loading the library does not use up the time limit.
  transfer.started = Clock::now();
  const CURLcode result = libcurl.easy_perform(curl);

  // `result` cannot decide this, since a deliberate stop in on_header also yields an error code.
  if (!transfer.has_status) return SigninNetError::kOffline;
  HttpReply reply;
  reply.status = transfer.status;
  const bool success = transfer.status >= 200 && transfer.status <= 299;
  if (success && transfer.read_body) {
    // A 2xx whose body broke off still counts as a reply; read_json_reply turns it into kBadReply,
    // not kOffline.
    reply.body_complete = result == CURLE_OK && !transfer.body_too_large;
    reply.body = std::move(transfer.body);
  }
  return reply;
}

base::Result<SecretJson, SigninNetError> read_json_reply(const HttpReply& reply) {
  if (reply.status == 401 || reply.status == 403) return SigninNetError::kRefused;
  if (reply.status < 200 || reply.status > 299) return SigninNetError::kOffline;
  if (!reply.body_complete) return SigninNetError::kBadReply;
  std::optional<SecretJson> value = parse_json(reply.body.view());
  if (!value) return SigninNetError::kBadReply;
  return std::move(*value);
}

}  // namespace tamzo::signin

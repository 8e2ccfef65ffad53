/*
 * The title and start address are worked out first and moved into the setup hook, which goes to
 * the builder together with the command handler before the build. A failed environment change or
 * build prints its reason and aborts, so a return means that the app was built.
 */
#include "src/main/shell_main.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "context/application_context.h"
#include "framework/app.h"
#include "platform/process.h"
#include "src/main/addresses.h"
#include "src/main/dispatcher.h"
#include "src/main/setup_hook.h"
#include "src/main/start_address.h"
#include "src/main/window_title.h"
#include "tamzo/build_settings.h"
#include "url/url.h"

namespace tamzo {
namespace {

// Sets `name` to "1" unless it is present (with any value, the empty one included).
void set_env_default(const char* name) {
  if (std::getenv(name) != nullptr) return;
  if (::setenv(name, "1", 0) != 0) {
    std::fprintf(stderr, "failed to set %s to \"1\": %s\n", name, std::strerror(errno));
    std::abort();
  }
}

// Test builds trust their certificate for the configured hosts (and, on demand, any other).
void trust_test_certificate(fw::Builder& builder) {
  if constexpr (!settings::kTestCaPem.empty()) {
    std::vector<std::string> hosts;
    for (std::string_view host :
         {settings::kAppHost, settings::kSecondHost, settings::kMakerDomain}) {
      // A setting that does not form an address with a host is left out; the others are listed as
      // the parser gives them.
      if (auto parsed = url::parse("https://" + std::string(host) + "/");
          parsed && parsed->host()) {
        hosts.emplace_back(*parsed->host());
      }
    }
    builder.trust_certificate(std::string(settings::kTestCaPem), std::move(hosts));
  }
}

}  // namespace

fw::App build_shell(ApplicationContext context, int argc, char** argv,
                    std::unique_ptr<fw::Backend> backend) {
  // Set before the app is built, since WebKit reads these from the environment; a value already
  // present wins.
  set_env_default("WEBKIT_DISABLE_DMABUF_RENDERER");
  set_env_default("WEBKIT_DISABLE_COMPOSITING_MODE");

  // Leaves out the program name. With argc 0 both ends are argv, which gives an empty list instead
  // of a range that starts past its end.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  SetupCapture capture{window_title(), choose_start_address(arguments, panel_address())};

  fw::Builder builder;
  builder.invoke_handler(invoke_handler);
  builder.setup([capture = std::move(capture)](const fw::App& app) {
    return setup_hook(app, capture, platform::system_process_starter());
  });
  trust_test_certificate(builder);

  auto app = builder.build(std::move(context), std::move(backend));
  if (!app) {
    std::fprintf(stderr, "error while running tamzo desktop shell: %s\n", app.error().c_str());
    std::abort();
  }
  return std::move(*app);
}

}  // namespace tamzo

#include "context/application_context.h"

#include <stdexcept>

#include "context/access_control.h"
#include "context/default_icon.h"
#include "context/embedded_assets.h"
#include "framework/page_api.h"

namespace tamzo {
namespace {

fw::Config make_config() {
  fw::Config config;
  config.product_name = "Tamzo-fenwardesk";
  config.version = "1.0.0";
  config.identifier = "io.tamzo.desktop.fenwardesk";
  config.frontend_dist = "../dist-stub";
  for (const char* icon : {"32x32.png", "128x128.png", "128x128@2x.png", "icon.png", "icon.ico"}) {
    config.bundle_icons.push_back(std::string("desktop-icons/") + icon);
  }
  config.with_global_api = true;
  return config;
}

fw::PackageInfo make_package_info(const fw::Config& config) {
  auto version = fw::parse_semver(*config.version);
  if (!version) throw std::runtime_error("the package version is not a semantic version");
  fw::PackageInfo info;
  info.name = *config.product_name;
  info.version = *version;
  info.authors = "Tamzo";
  info.description = "Tamzo desktop standalone \u2014 fenwardesk";
  info.package_name = "tamzo_fenwardesk";
  return info;
}

}  // namespace

ApplicationContext generate_context() {
  ApplicationContext context;
  context.config = make_config();
  context.package_info = make_package_info(context.config);
  context.default_window_icon = default_window_icon();
  context.page_api_scripts = {fw::page_api_script()};
  context.assets = make_embedded_assets();
  context.access_control = make_access_control();
  return context;
}

}  // namespace tamzo

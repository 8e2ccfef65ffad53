// How a webview window is made.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "url/url.h"

namespace fw {

// A page of the application's embedded assets, by its path ("index.html" or "/index.html").
struct AppPage {
  std::string path;
};

using WindowAddress = std::variant<AppPage, url::Url>;

struct WindowConfig {
  std::string label;
  std::string title;
  WindowAddress address = AppPage{"index.html"};
  double width = 800;  // inner size, logical pixels
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  // Runs before the page's own scripts in every top-level document of the window.
  std::string initialization_script;
};

}  // namespace fw

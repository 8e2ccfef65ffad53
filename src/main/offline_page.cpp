#include "src/main/offline_page.h"

#include <array>
#include <utility>

#include "src/main/quoted_literal.h"

namespace tamzo {
namespace {

// The page, with three slots: the heading (title and h1), the error text (small) and
// the retry address literal (script). The last word of the Persian paragraph holds a
// zero-width non-joiner (U+200C), written as an escape so that it stays visible here.
constexpr std::string_view kTemplate =
    R"(<!doctype html>
<html lang="fa" dir="rtl">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>@HEADING@</title>
<style>
html,body{margin:0;height:100%;background:#0b1220;color:#e6edf6;font-family:Vazirmatn,"Segoe UI",Tahoma,sans-serif}
main{box-sizing:border-box;height:100%;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:14px;padding:24px;text-align:center}
h1{font-size:22px;margin:0}
p{margin:0;color:#9fb0c8;line-height:1.9;max-width:520px}
p.en{direction:ltr;font-size:13px;color:#7f8ea6}
button{margin-top:8px;padding:10px 26px;border-radius:12px;border:0;background:#2f8f5b;color:#fff;font-size:15px;cursor:pointer}
small{color:#56657d;direction:ltr}
</style>
</head>
<body>
<main>
<div style="font-size:44px">📡</div>
<h1>@HEADING@</h1>
<p>به کارسازِ تامزو دسترسی نیست. پیوندِ اینترنت را بررسی کنید؛ هر ده ثانیه خودمان دوباره می)"
    "\u200c"
    R"(کوشیم.</p>
<p class="en">The Tamzo server cannot be reached. Check the internet connection — we retry every 10 seconds.</p>
<button id="r">دوباره بکوش · Retry</button>
<small>@ERROR@</small>
</main>
<script>
var U=@RETRY@;
function go(){location.replace(U)}
document.getElementById("r").onclick=go;
setInterval(go,10000);
</script>
</body>
</html>
)";

constexpr std::string_view kErrorPrefix = "کدِ خطا · error ";

// The retry address as a script literal that can neither end early nor close the script
// element: every "<" (left as it is by the quoting) becomes an escape.
std::string retry_literal(std::string_view address) {
  const std::string quoted = quoted_literal(address);
  std::string out;
  out.reserve(quoted.size());
  for (char c : quoted) {
    if (c == '<') {
      out += "\\u{3c}";
    } else {
      out += c;
    }
  }
  return out;
}

// Fills the slots of the template; only the template is searched, never what is put in.
std::string fill(std::string_view page,
                 const std::array<std::pair<std::string_view, std::string>, 3>& slots) {
  std::string out;
  out.reserve(page.size() + 256);
  std::size_t at = 0;
  while (at < page.size()) {
    std::size_t next = page.size();
    const std::pair<std::string_view, std::string>* found = nullptr;
    for (const auto& slot : slots) {
      const std::size_t position = page.find(slot.first, at);
      if (position < next) {
        next = position;
        found = &slot;
      }
    }
    out.append(page.substr(at, next - at));
    if (!found) break;
    out += found->second;
    at = next + found->first.size();
  }
  return out;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string offline_page_html(std::string_view heading, int status,
                              std::string_view retry_address) {
  std::string error_text(kErrorPrefix);
  error_text += std::to_string(status);
  return fill(kTemplate, {{{"@HEADING@", html_escape(heading)},
                           {"@ERROR@", html_escape(error_text)},
                           {"@RETRY@", retry_literal(retry_address)}}});
}

std::optional<int> offline_error_number(fw::LoadFailure failure) {
  // The numbers the page shows, by failure; 0 for one without a number of its own.
  switch (failure) {
    case fw::LoadFailure::kNoPage:
      return std::nullopt;
    case fw::LoadFailure::kCertificateInvalid:
      return 5;
    case fw::LoadFailure::kServerUnreachable:
      return 6;
    case fw::LoadFailure::kTimeout:
      return 7;
    case fw::LoadFailure::kConnectionReset:
      return 10;
    case fw::LoadFailure::kCannotConnect:
      return 12;
    case fw::LoadFailure::kHostNameNotResolved:
      return 13;
    case fw::LoadFailure::kOther:
      break;
  }
  return 0;
}

void attach_navigation_handler(const fw::Window& window, std::string heading,
                               std::string retry_address) {
  auto show_offline_page = [heading = std::move(heading), retry = std::move(retry_address)](
                               const fw::Window& failed, fw::LoadFailure failure) {
    const std::optional<int> number = offline_error_number(failure);
    if (!number) return;
    (void)failed.load_html(offline_page_html(heading, *number, retry));
  };
  // Without a handler the engine's own error page stays: nothing more can be done.
  (void)window.on_navigation_failed(std::move(show_offline_page));
}

}  // namespace tamzo

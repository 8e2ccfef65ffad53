// What the webviews load and how failed loads are classed (no display needed).
#include <gtest/gtest.h>

#include <string>

#include "framework/asset_scheme_name.h"
#include "framework/gtk/load_failure.h"
#include "framework/gtk/navigation_policy.h"
#include "platform/gobject_ptr.h"

namespace {

using fw::LoadFailure;

// The class has to come from domain and code together, because each domain numbers its codes for
// itself: G_IO_ERROR_FAILED and G_RESOLVER_ERROR_NOT_FOUND are both 0, yet the rows expect kOther
// and kHostNameNotResolved.
TEST(LoadFailureOf, EngineErrorsByClass) {
  struct Case {
    GQuark domain;
    int code;
    LoadFailure expected;
  };
  // Cancellation is listed under both the network and the I/O domain and must give kNoPage in
  // each. A missing host likewise appears in two domains with one result. Codes without a class of
  // their own, such as G_FILE_ERROR_NOENT, fall to kOther.
  const Case cases[] = {
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, LoadFailure::kNoPage},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE, LoadFailure::kNoPage},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
       LoadFailure::kNoPage},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT, LoadFailure::kNoPage},
      {WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FAILED, LoadFailure::kNoPage},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED, LoadFailure::kNoPage},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_TRANSPORT, LoadFailure::kOther},
      {WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL, LoadFailure::kOther},
      {G_IO_ERROR, G_IO_ERROR_CANCELLED, LoadFailure::kNoPage},
      {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, LoadFailure::kCannotConnect},
      {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, LoadFailure::kTimeout},
      {G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE, LoadFailure::kServerUnreachable},
      {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, LoadFailure::kServerUnreachable},
      {G_IO_ERROR, G_IO_ERROR_BROKEN_PIPE, LoadFailure::kConnectionReset},
      {G_IO_ERROR, G_IO_ERROR_HOST_NOT_FOUND, LoadFailure::kHostNameNotResolved},
      {G_IO_ERROR, G_IO_ERROR_FAILED, LoadFailure::kOther},
      {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, LoadFailure::kHostNameNotResolved},
      {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, LoadFailure::kCertificateInvalid},
      {G_FILE_ERROR, G_FILE_ERROR_NOENT, LoadFailure::kOther},
  };
  for (const Case& c : cases) {
    // Every row has the same message text, so the text cannot decide the class. The pointer frees
    // the error at the end of each round.
    platform::GErrorPtr error(g_error_new_literal(c.domain, c.code, "x"));
    EXPECT_EQ(fw::gtk::load_failure_of(error.get()), c.expected)
        << g_quark_to_string(c.domain) << " " << c.code;
  }
  // A null error is accepted input and counts as kOther.
  EXPECT_EQ(fw::gtk::load_failure_of(nullptr), LoadFailure::kOther);
}

TEST(EngineShowsScheme, OnlyTheSchemesItLoads) {
  EXPECT_TRUE(fw::gtk::engine_shows_scheme(fw::kAssetScheme));
  for (const char* scheme : {"http", "https", "about", "data", "blob"}) {
    EXPECT_TRUE(fw::gtk::engine_shows_scheme(scheme)) << scheme;
  }
  // The match is exact: "HTTP" and "https:" are refused although "http" and "https" pass, so a
  // caller must hand over the scheme in lower case and without its colon.
  for (const char* scheme : {"mailto", "tel", "zuvi", "file", "javascript", "ftp", "ws", "wss",
                             "HTTP", "https:", "", "webkit-pdfjs-viewer"}) {
    EXPECT_FALSE(fw::gtk::engine_shows_scheme(scheme)) << scheme;
  }
}

}  // namespace

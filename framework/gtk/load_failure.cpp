#include "framework/gtk/load_failure.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace fw::gtk {

LoadFailure load_failure_of(const GError* error) {
  if (!error) return LoadFailure::kOther;
  // Every policy error is a navigation the engine decided not to load (a scheme it does
  // not show, a download, a restricted port): the current page stays.
  if (error->domain == WEBKIT_POLICY_ERROR) return LoadFailure::kNoPage;
  if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
    return LoadFailure::kNoPage;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED:
        return LoadFailure::kNoPage;
      case G_IO_ERROR_CONNECTION_REFUSED:
        return LoadFailure::kCannotConnect;
      case G_IO_ERROR_TIMED_OUT:
        return LoadFailure::kTimeout;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE:
        return LoadFailure::kServerUnreachable;
      case G_IO_ERROR_BROKEN_PIPE:
        return LoadFailure::kConnectionReset;
      case G_IO_ERROR_HOST_NOT_FOUND:
        return LoadFailure::kHostNameNotResolved;
      default:
        return LoadFailure::kOther;
    }
  }
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::kHostNameNotResolved;
  if (error->domain == G_TLS_ERROR) return LoadFailure::kCertificateInvalid;
  return LoadFailure::kOther;
}

}  // namespace fw::gtk

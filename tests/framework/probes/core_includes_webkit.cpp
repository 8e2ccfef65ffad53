// Must not build: the framework core does not link WebKit.
#include <webkit2/webkit2.h>

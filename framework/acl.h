// Access-control tables: which commands exist and which pages may call them.
#pragma once

namespace fw {

// Filled in by the application context; checked before a command reaches the
// application's handler.
struct AccessControl {};

}  // namespace fw

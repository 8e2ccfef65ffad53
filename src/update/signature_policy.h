// The installer signature policy of the build settings.
#pragma once

#include "platform/code_signature.h"

namespace tamzo {

// The trust anchors and publisher of the build settings.
platform::CodeSignaturePolicy build_code_signature_policy();

}  // namespace tamzo

#include "src/update/signature_policy.h"

#include <filesystem>
#include <string>

#include "tamzo/build_settings.h"

namespace tamzo {

platform::CodeSignaturePolicy build_code_signature_policy() {
  return platform::CodeSignaturePolicy{std::filesystem::path(settings::kTrustAnchors),
                                       std::string(settings::kPublisher)};
}

}  // namespace tamzo

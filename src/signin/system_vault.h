// The credential vault of this machine for the shared sign-in.
#pragma once

#include "platform/credential_vault.h"

namespace tamzo {

// The Secret Service vault, writing items with the shared sign-in's label.
platform::CredentialVault& system_vault();

}  // namespace tamzo

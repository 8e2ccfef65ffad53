// The embedded pages of the shell, stored Brotli-compressed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/context.h"

namespace tamzo {

std::shared_ptr<const fw::AssetProvider> make_embedded_assets();

// Decompresses one complete Brotli stream; nullopt for a corrupt or truncated one.
std::optional<std::string> brotli_decompress(std::string_view stream);

}  // namespace tamzo

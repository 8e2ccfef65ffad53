#include "context/embedded_assets.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace tamzo {
namespace embedded {
extern const std::string_view index_html_br;
}

namespace {

struct StoredAsset {
  std::string_view path;
  std::string_view mime_type;
  const std::string_view* brotli_stream;
};

constexpr std::array kAssets = {
    StoredAsset{"/index.html", "text/html", &embedded::index_html_br},
};

class EmbeddedAssets final : public fw::AssetProvider {
 public:
  std::optional<fw::Asset> get(std::string_view path) const override {
    for (const StoredAsset& asset : kAssets) {
      if (asset.path != path) continue;
      auto bytes = brotli_decompress(*asset.brotli_stream);
      if (!bytes) return std::nullopt;
      return fw::Asset{std::move(*bytes), std::string(asset.mime_type)};
    }
    return std::nullopt;
  }
};

struct DecoderFree {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<std::string> brotli_decompress(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, DecoderFree> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::string out;
  std::size_t available_in = stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::array<std::uint8_t, 4096> buffer;
  while (true) {
    std::size_t available_out = buffer.size();
    std::uint8_t* next_out = buffer.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;  // trailing bytes after the stream
      return out;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

std::shared_ptr<const fw::AssetProvider> make_embedded_assets() {
  return std::make_shared<EmbeddedAssets>();
}

}  // namespace tamzo

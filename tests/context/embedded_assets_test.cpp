#include "context/embedded_assets.h"

#include <gtest/gtest.h>

namespace tamzo {
namespace {

TEST(EmbeddedAssets, ServesTheStubPageAndNothingElse) {
  auto assets = make_embedded_assets();
  auto page = assets->get("/index.html");
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->bytes.size(), 472u);
  EXPECT_EQ(page->mime_type, "text/html");
  EXPECT_EQ(page->bytes.rfind("<!doctype html>", 0), 0u);
  for (const char* path : {"index.html", "/", "/index.htm", "/INDEX.HTML", "/index.html/", ""}) {
    EXPECT_FALSE(assets->get(path).has_value()) << path;
  }
}

TEST(BrotliDecompress, RefusesBrokenStreams) {
  // "hello" as one Brotli stream (quality 11).
  const std::string hello("\x0f\x02\x80\x68\x65\x6c\x6c\x6f\x03", 9);
  EXPECT_EQ(brotli_decompress(hello), "hello");
  EXPECT_FALSE(brotli_decompress(hello.substr(0, 5)).has_value());  // truncated
  EXPECT_FALSE(brotli_decompress(hello + "x").has_value());         // trailing bytes
  EXPECT_FALSE(brotli_decompress("\xff\xff\xff\xff").has_value());  // not a stream
  EXPECT_FALSE(brotli_decompress("").has_value());
}

}  // namespace
}  // namespace tamzo

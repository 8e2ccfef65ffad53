#include "context/default_icon.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tamzo {
namespace {

constexpr int kSize = 16;

// A magenta screen with a light panel and a green mark; a cog over its lower right.
constexpr std::array<std::string_view, kSize> kScreen = {
    "................",  //
    "DDDDDDDDDDDDDD..",  //
    "DMMMMMMMMMMMMD..",  //
    "DMLLLLLLLLLLMD..",  //
    "DMLLLLLLLLLGMD..",  //
    "DMLLLLLLLLGGMD..",  //
    "DMLLGLLLLGGLMD..",  //
    "DMLLGGLLGGLLMD..",  //
    "DMLLLGGGGLLLMD..",  //
    "DMLLLLGGLLLLMD..",  //
    "DMMMMMMMMMMMMD..",  //
    "DDDDDDDDDDDDDD..",  //
    ".....DDDD.......",  //
    "...DDDDDDDD.....",  //
    "................",  //
    "................",  //
};

// Drawn over the screen with its top-left corner at (9, 9); 'o' punches a hole.
constexpr std::array<std::string_view, 7> kCog = {
    "...C...",  //
    ".CCCCC.",  //
    ".CCoCC.",  //
    "CCoooCC",  //
    ".CCoCC.",  //
    ".CCCCC.",  //
    "...C...",  //
};
constexpr int kCogOrigin = 9;

constexpr std::array<std::uint8_t, 4> rgba_of(char c) {
  switch (c) {
    case 'D':
      return {0x8e, 0x1a, 0x73, 0xff};  // screen frame
    case 'M':
      return {0xd6, 0x36, 0xb0, 0xff};  // magenta bezel
    case 'L':
      return {0xf6, 0xf0, 0xf8, 0xff};  // light panel
    case 'G':
      return {0x2f, 0xb8, 0x5c, 0xff};  // green mark
    case 'C':
      return {0x55, 0x5b, 0x6b, 0xff};  // cog
    default:
      return {0, 0, 0, 0};  // transparent ground
  }
}

constexpr char pixel_at(int x, int y) {
  int cx = x - kCogOrigin;
  int cy = y - kCogOrigin;
  if (cx >= 0 && cy >= 0 && cx < 7 && cy < 7) {
    char cog = kCog[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)];
    if (cog == 'C') return 'C';
    if (cog == 'o') return '.';
  }
  return kScreen[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

constexpr std::array<std::uint8_t, kSize * kSize * 4> make_pixels() {
  std::array<std::uint8_t, kSize * kSize * 4> pixels{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      auto rgba = rgba_of(pixel_at(x, y));
      for (int i = 0; i < 4; ++i) {
        pixels[static_cast<std::size_t>((y * kSize + x) * 4 + i)] =
            rgba[static_cast<std::size_t>(i)];
      }
    }
  }
  return pixels;
}

constexpr auto kPixels = make_pixels();

}  // namespace

fw::Icon default_window_icon() { return fw::Icon{kPixels, kSize, kSize}; }

}  // namespace tamzo

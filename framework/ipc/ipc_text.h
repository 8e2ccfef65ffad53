// The text of one message a page posted, and whether it may be parsed where it lies.
#pragma once

#include <cstddef>
#include <string_view>

namespace fw {

// Readable bytes after the end of a padded text: the parser reads up to this far past the
// end, so a padded text is parsed in place instead of copied first.
inline constexpr std::size_t kIpcTextPadding = 64;

// Buffers that messages grew past this size are kept only while the messages stay big: a
// message under a quarter of their size releases them, so that a stream of big calls reuses
// its memory and the calls after it do not keep it.
inline constexpr std::size_t kIpcKeptBytes = 1u << 20;

// Whether a buffer of `room` bytes is to be released after a message of `message_size`.
constexpr bool ipc_buffer_outgrown(std::size_t room, std::size_t message_size) {
  return room > kIpcKeptBytes && message_size < room / 4;
}

struct IpcText {
  std::string_view text;
  bool padded = false;  // kIpcTextPadding readable bytes follow `text`
};

}  // namespace fw

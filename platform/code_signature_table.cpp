#include "platform/code_signature_table.h"

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {
namespace {

// `count` little-endian bytes at `offset` of the file, or none when the file is shorter.
std::optional<std::uint64_t> read_le(int fd, std::uint64_t offset, std::size_t count) {
  std::array<unsigned char, 8> bytes{};
  if (count > bytes.size()) return std::nullopt;
  const ssize_t got = ::pread(fd, bytes.data(), count, static_cast<off_t>(offset));
  if (got != static_cast<ssize_t>(count)) return std::nullopt;
  std::uint64_t value = 0;
  for (std::size_t i = count; i > 0; --i) value = value << 8 | bytes[i - 1];
  return value;
}

// The length of the DER structure at `offset` (tag, length and content), or none when its
// header is not a definite-length SEQUENCE.
std::optional<std::uint64_t> der_sequence_length(int fd, std::uint64_t offset) {
  std::array<unsigned char, 6> header{};
  if (::pread(fd, header.data(), header.size(), static_cast<off_t>(offset)) < 2) {
    return std::nullopt;
  }
  if (header[0] != 0x30) return std::nullopt;
  if (header[1] < 0x80) return std::uint64_t{2} + header[1];
  const std::size_t length_bytes = header[1] & 0x7F;
  if (length_bytes == 0 || length_bytes > 4) return std::nullopt;
  std::uint64_t content = 0;
  for (std::size_t i = 0; i < length_bytes; ++i) content = content << 8 | header[2 + i];
  return 2 + length_bytes + content;
}

}  // namespace

bool certificate_table_holds_only_its_signature(int fd) {
  constexpr std::uint64_t kDosMagic = 0x5A4D;     // "MZ"
  constexpr std::uint64_t kPeMagic = 0x00004550;  // "PE\0\0"
  constexpr std::uint64_t kPe32 = 0x10B;
  constexpr std::uint64_t kPe32Plus = 0x20B;
  constexpr std::uint64_t kSecurityDirectory = 4;  // index among the data directories
  constexpr std::uint64_t kEntryHeader = 8;        // dwLength, wRevision, wCertificateType

  if (read_le(fd, 0, 2) != kDosMagic) return true;
  const auto pe_header = read_le(fd, 0x3C, 4);
  if (!pe_header || read_le(fd, *pe_header, 4) != kPeMagic) return true;
  const std::uint64_t optional_header = *pe_header + 24;
  const auto magic = read_le(fd, optional_header, 2);
  if (magic != kPe32 && magic != kPe32Plus) return false;
  const std::uint64_t directories = optional_header + (magic == kPe32 ? 96 : 112);
  const auto directory_count = read_le(fd, directories - 4, 4);
  if (!directory_count || *directory_count <= kSecurityDirectory) return false;
  const auto table_offset = read_le(fd, directories + kSecurityDirectory * 8, 4);
  const auto table_size = read_le(fd, directories + kSecurityDirectory * 8 + 4, 4);
  if (!table_offset || !table_size) return false;
  const auto signature = der_sequence_length(fd, *table_offset + kEntryHeader);
  if (!signature) return false;
  const std::uint64_t aligned = (kEntryHeader + *signature + 7) / 8 * 8;
  return *table_size <= aligned;
}

}  // namespace platform

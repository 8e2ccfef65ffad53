#include "src/update/download_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "platform/program_path.h"
#include "src/update/base64_lenient.h"
#include "src/update/download_folder.h"
#include "src/update/installer_name.h"
#include "src/update/slot_guard.h"

namespace tamzo {
namespace {

// Base64 text decoded per piece, and the buffer that holds a piece's bytes.
constexpr std::size_t kAppendBuffer = 64 * 1024;
constexpr std::size_t kAppendPiece = (kAppendBuffer - 16) / 3 * 4;
static_assert(base64_decode_bound(kAppendPiece) <= kAppendBuffer);

}  // namespace

base::Result<std::filesystem::path> begin_download(LockedSlot& slot, std::string_view folder_name,
                                                   std::string_view filename,
                                                   std::optional<std::uint64_t> total) {
  auto name = sanitize_installer_name(filename);
  if (!name) return name.failure();
  auto folder = make_download_folder(folder_name);
  if (!folder) return folder.failure();

  // Never through a link, and never blocking on something that is not a file.
  CheckedFile file(::openat(folder->fd.get(), name->c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            0600));
  if (!file.valid()) return base::Error{platform::errno_text(errno)};
  if (auto closed = file.close(); !closed) return closed.failure();

  std::filesystem::path path = folder->path / *name;
  auto guard = SlotGuard::lock(slot);
  if (!guard) return guard.failure();
  (*guard)->path = path;
  (*guard)->total = total.value_or(0);
  (*guard)->received = 0;
  return path;
}

base::Result<ChunkCount> append_chunk(LockedSlot& slot, std::string_view data) {
  // The text is checked as it is decoded. A refusal before that answers "bad base64" all the
  // same when the text is bad, as a check of the whole text first would.
  const auto refuse = [data](std::string text) {
    return base::Error{is_lenient_base64(data) ? std::move(text) : "bad base64"};
  };
  auto guard = SlotGuard::lock(slot);
  if (!guard) return refuse(guard.error());
  DownloadSlot& armed = guard->slot();
  if (!armed.path) return refuse(kNoDownload);

  auto folder = open_private_folder(armed.path->parent_path());
  if (!folder) return refuse(folder.error());
  CheckedFile file(::openat(folder->fd.get(), armed.path->filename().c_str(),
                            O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return refuse(platform::errno_text(errno));
  // A bad text found after some of it was written is undone by cutting the file back to
  // its size before; what is not a regular file cannot be cut, so its text is checked first.
  struct stat before {};
  const bool undoable = ::fstat(file.get(), &before) == 0 && S_ISREG(before.st_mode);
  if (!undoable && !is_lenient_base64(data)) return base::Error{"bad base64"};
  const auto cut_back = [&] {
    if (undoable && ::ftruncate(file.get(), before.st_size) != 0) return;  // left uncounted
  };

  // Decoded piece by piece through one small buffer: a chunk costs no memory of its size.
  std::array<char, kAppendBuffer> buffer;
  Base64LenientState state;
  std::uint64_t appended = 0;
  for (std::size_t at = 0; at < data.size() && !state.ended; at += kAppendPiece) {
    const auto size =
        decode_base64_lenient_step(data.substr(at, kAppendPiece), state, buffer.data());
    if (!size) {
      cut_back();
      return base::Error{"bad base64"};
    }
    if (auto written = write_all(file.get(), std::string_view(buffer.data(), *size)); !written) {
      base::Error error = refuse(written.error());
      if (error.text == "bad base64") cut_back();
      return error;
    }
    appended += *size;
  }
  if (auto closed = file.close(); !closed) return closed.failure();

  armed.received += appended;
  return ChunkCount{armed.received, armed.total};
}

base::Status cancel_download(LockedSlot& slot) {
  auto guard = SlotGuard::lock(slot);
  if (!guard) return guard.failure();
  std::optional<std::filesystem::path> path = std::exchange((*guard)->path, std::nullopt);
  if (path) {
    // Only in our own folder, and only the entry itself (unlink follows no link).
    if (auto folder = open_private_folder(path->parent_path())) {
      ::unlinkat(folder->fd.get(), path->filename().c_str(), 0);
    }
  }
  (*guard)->total = 0;
  (*guard)->received = 0;
  return base::ok_status();
}

}  // namespace tamzo

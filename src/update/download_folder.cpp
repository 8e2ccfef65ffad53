#include "src/update/download_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/program_path.h"

namespace tamzo {

std::filesystem::path temporary_directory() {
  const char* value = std::getenv("TMPDIR");
  if (value != nullptr && *value != '\0') return value;
  return "/tmp";
}

base::Result<OpenFolder> open_private_folder(const std::filesystem::path& folder) {
  platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) {
    int error = errno;
    // Linux answers ENOTDIR for a link when O_DIRECTORY is given; name the link as such.
    struct stat entry {};
    if (error == ENOTDIR && ::lstat(folder.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
      error = ELOOP;
    }
    return base::Error{platform::errno_text(error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return base::Error{platform::errno_text(errno)};
  if (info.st_uid != ::geteuid()) return base::Error{platform::errno_text(EPERM)};
  if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    return base::Error{platform::errno_text(errno)};
  }
  return OpenFolder{folder, std::move(fd)};
}

base::Result<OpenFolder> make_download_folder(std::string_view name) {
  const std::filesystem::path base = temporary_directory();
  std::error_code error;
  std::filesystem::create_directories(base, error);
  if (error) return base::Error{error.message()};
  const std::filesystem::path folder = base / name;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::Error{platform::errno_text(errno)};
  }
  return open_private_folder(folder);
}

base::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return base::Error{platform::errno_text(errno)};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return base::ok_status();
}

CheckedFile::~CheckedFile() {
  if (fd_ >= 0) ::close(fd_);
}

base::Status CheckedFile::close() {
  const int fd = fd_;
  fd_ = -1;
  // Linux frees the descriptor even when close reports EINTR; that error is not a loss.
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    return base::Error{platform::errno_text(errno)};
  }
  return base::ok_status();
}

}  // namespace tamzo

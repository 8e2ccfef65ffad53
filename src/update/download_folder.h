// The private download folders in the temporary directory. The temporary directory is
// shared by all users and these files run as programs: a download folder is created with
// mode 0700, and one that is a symbolic link or owned by another user is refused.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/unique_fd.h"

namespace tamzo {

inline constexpr std::string_view kUpdateFolderName = "tamzo-update";
inline constexpr std::string_view kCatalogueFolderName = "tamzo-tirvan";

// TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path temporary_directory();

struct OpenFolder {
  std::filesystem::path path;
  platform::UniqueFd fd;  // the folder itself, opened without following a link
};

// Opens `folder`, an existing directory owned by this user, not through a symbolic link as
// its last component, and narrows its mode to 0700 when it is wider. Errors are the system's
// texts: "Too many levels of symbolic links" for a link, "Operation not permitted" for a
// folder of another user.
base::Result<OpenFolder> open_private_folder(const std::filesystem::path& folder);

// The download folder `name` in the temporary directory, created (with any missing parents)
// when it is missing, then opened as open_private_folder does.
base::Result<OpenFolder> make_download_folder(std::string_view name);

// A file descriptor whose close is checked: close() answers the system's error, and a
// descriptor not closed that way is closed, unchecked, when the object goes.
class CheckedFile {
 public:
  explicit CheckedFile(int fd) : fd_(fd) {}
  CheckedFile(const CheckedFile&) = delete;
  CheckedFile& operator=(const CheckedFile&) = delete;
  ~CheckedFile();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  base::Status close();

 private:
  int fd_;
};

// Writes all of `bytes`, or answers the system's error text.
base::Status write_all(int fd, std::string_view bytes);

}  // namespace tamzo

// A temporary folder for one test, removed with its contents, and small file helpers.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tamzo_test {

class ScratchDir {
 public:
  // Made under the temporary folder with a name that names no maker.
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();

  const std::filesystem::path& path() const { return path_; }

  // These make the folders on the way and answer the full path.
  std::filesystem::path write(const std::string& name, std::string_view content,
                              mode_t mode = 0644) const;
  // A /bin/sh script with the given body, executable.
  std::filesystem::path write_program(const std::string& name, std::string_view body) const;
  std::filesystem::path folder(const std::string& name) const;
  std::filesystem::path link(const std::string& name, const std::filesystem::path& target) const;

 private:
  std::filesystem::path path_;
};

// Replaces the file's content; throws when it cannot.
void write_file(const std::filesystem::path& file, std::string_view content);
// The file's bytes, empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Waits for a file that another process writes last (rename into place), up to a generous
// limit; this is a guard against hanging, not a measurement.
bool wait_for_file(const std::filesystem::path& file);

}  // namespace tamzo_test

/*
 * Makes a uniquely named temporary folder, fills it with files, scripts, folders and links for a
 * test, and removes it in the destructor. Names given to the methods are relative to that folder,
 * and missing parent folders are made first.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace tamzo_test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "test-scratch-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so `pattern` must be writable and is
  // a real path after the call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The overload with an error code does not throw on a failed removal, which would end the
  // program from a destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The mode is set after the content is written, so the umask does not trim it.
fs::path ScratchDir::write(const std::string& name, std::string_view content, mode_t mode) const {
  const fs::path file = path_ / name;
  fs::create_directories(file.parent_path());
  write_file(file, content);
  ::chmod(file.c_str(), mode);
  return file;
}

fs::path ScratchDir::write_program(const std::string& name, std::string_view body) const {
  return write(name, "#!/bin/sh\n" + std::string(body) + "\n", 0755);
}

fs::path ScratchDir::folder(const std::string& name) const {
  fs::create_directories(path_ / name);
  return path_ / name;
}

fs::path ScratchDir::link(const std::string& name, const fs::path& target) const {
  const fs::path link = path_ / name;
  fs::create_directories(link.parent_path());
  // The target is not looked up, so a test can make a dangling link.
  fs::create_symlink(target, link);
  return link;
}

void write_file(const fs::path& file, std::string_view content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool wait_for_file(const fs::path& file) {
  // The steady clock keeps the limit right when the system time is changed.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(file)) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tamzo_test

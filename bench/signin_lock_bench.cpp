// Uncontended device lock: one acquire and release (exclusive create, the hold kept by the
// renewer's worker, the identity check and removal), beside the bare floor of the same file
// operations (create exclusively, write the process id, close, remove), in interleaved rounds.
//
//   signin_lock_bench [ROUNDS [CALLS_PER_ROUND]]     (defaults: 7 rounds of 5000 calls)
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/interleaved.h"
#include "shared-signin/device_lock.h"

namespace {

void bare_create_write_close_unlink(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror("bare lock file");
    std::exit(1);
  }
  const std::string text = std::to_string(::getpid()) + "\n";
  if (::write(fd, text.data(), text.size()) < 0) std::perror("write");
  ::close(fd);
  ::unlink(path.c_str());
}

void acquire_and_release(const tamzo::signin::SigninDir& dir, tamzo::signin::LockRenewer& renewer) {
  auto acquired = tamzo::signin::acquire_device_lock(dir, renewer);
  if (!acquired.ok()) {
    std::fprintf(stderr, "the lock was not taken: %s\n", acquired.error().text.c_str());
    std::exit(1);
  }
  tamzo::signin::release_device_lock(acquired.value());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 5000;
  if (rounds < 1 || calls < 1) {
    std::fprintf(stderr, "usage: signin_lock_bench [ROUNDS [CALLS_PER_ROUND]]\n");
    return 2;
  }
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tamzo-signin-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const tamzo::signin::SigninDir ours{std::filesystem::path(pattern) / "ours", false};
  const std::filesystem::path bare = std::filesystem::path(pattern) / "device.lock";

  tamzo::signin::LockRenewer renewer;  // as the application has: one for every operation
  std::vector<tamzo::bench::Side> sides = {
      {"device lock acquire+release", [&] { acquire_and_release(ours, renewer); }, {}},
      {"bare create-write-close-unlink", [&] { bare_create_write_close_unlink(bare); }, {}},
  };
  tamzo::bench::run_interleaved(sides, rounds, calls, 1.0);
  std::printf("%d rounds of %d calls, in %s\n", rounds, calls, pattern.c_str());
  tamzo::bench::print_interleaved(sides, "k/s", 1e-3);

  std::error_code ignored;
  std::filesystem::remove_all(pattern, ignored);
  return 0;
}

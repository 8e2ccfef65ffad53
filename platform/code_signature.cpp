#include "platform/code_signature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include <optional>
#include <vector>

#include "platform/code_signature_table.h"
#include "platform/process.h"
#include "platform/program_path.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::string_view kVerifier = "osslsigncode";

base::Status refuse(std::string_view reason) {
  return base::Error{"signature check failed: " + std::string(reason)};
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_signed_kind(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  for (char& c : name) c = ascii_lower(c);
  return name.ends_with(".exe") || name.ends_with(".msi");
}

bool usable_publisher(std::string_view publisher) {
  if (publisher.empty()) return false;
  for (char c : publisher) {
    if (c < 0x20 || c > 0x7E || c == '\\' || c == '=') return false;
  }
  return true;
}

// The publisher as osslsigncode prints a name value.
std::string printed_value(std::string_view value) {
  std::string printed;
  for (char c : value) {
    if (c == '/' || c == '+') printed += '\\';
    printed += c;
  }
  return printed;
}

bool readable_regular_file(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat info {};
  return fd.valid() && ::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view trim_left(std::string_view line) {
  const std::size_t start = line.find_first_not_of(" \t");
  return start == std::string_view::npos ? std::string_view() : line.substr(start);
}

// The index of the first line equal to `heading` (leading blanks ignored) at or after `from`.
std::optional<std::size_t> find_line(const std::vector<std::string_view>& lines,
                                     std::string_view heading, std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (trim_left(lines[i]) == heading) return i;
  }
  return std::nullopt;
}

bool any_line_starts_with(const std::vector<std::string_view>& lines, std::string_view prefix,
                          std::size_t from = 0) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (trim_left(lines[i]).starts_with(prefix)) return true;
  }
  return false;
}

// The subject of the primary signature's signer: the first "Subject: " line after the first
// "Signer's certificate:" heading. Nothing the file controls is printed before that line, and
// names print control bytes escaped, so no value can pose as it.
std::optional<std::string_view> signer_subject(const std::vector<std::string_view>& lines) {
  const auto heading = find_line(lines, "Signer's certificate:");
  if (!heading) return std::nullopt;
  constexpr std::string_view kSubject = "Subject: ";
  for (std::size_t i = *heading + 1; i < lines.size(); ++i) {
    const std::string_view line = trim_left(lines[i]);
    if (line.starts_with(kSubject)) return line.substr(kSubject.size());
  }
  return std::nullopt;
}

// The reason of a failed verification, from osslsigncode's report on standard output.
std::string_view failure_reason(const std::vector<std::string_view>& lines) {
  // The file's digest is compared before the signer is printed.
  for (std::string_view line : lines) {
    line = trim_left(line);
    if (line.starts_with("Calculated message digest") && line.find("MISMATCH") != line.npos) {
      return "bad signature";
    }
  }
  if (!signer_subject(lines)) return "no signature";
  // Certificate verification errors are listed under the chain it tried; a chain that passed
  // followed by a failed PKCS#7 verification is a signature that does not match its data.
  const auto chain = find_line(lines, "Signing certificate chain verified using:");
  if (chain && any_line_starts_with(lines, "Error:", *chain + 1)) return "untrusted chain";
  // Older osslsigncode (Debian 12's 2.5) reports a chain failure inside the PKCS#7 error.
  for (std::string_view line : lines) {
    if (line.find("certificate verify error") != line.npos) return "untrusted chain";
  }
  if (find_line(lines, "PKCS7_verify error")) return "bad signature";
  return "untrusted chain";
}

}  // namespace

bool subject_names_publisher(std::string_view printed_subject, std::string_view publisher) {
  if (!usable_publisher(publisher) || !printed_subject.starts_with('/')) return false;
  // Components are separated by a '/' (next name component) or '+' (next member of the same
  // one) that no '\' escapes. Every '/' and '+' inside a value is escaped, so each split is a
  // true separator; a value ending in '\' can only hide a separator, which merges two
  // components into one value holding '=' that no usable publisher matches.
  std::vector<std::string_view> common_names;
  std::vector<std::string_view> organisations;
  std::size_t start = 1;
  for (std::size_t i = 1; i <= printed_subject.size(); ++i) {
    const bool end = i == printed_subject.size();
    if (!end && printed_subject[i] != '/' && printed_subject[i] != '+') continue;
    if (!end && printed_subject[i - 1] == '\\') continue;
    const std::string_view component = printed_subject.substr(start, i - start);
    const std::size_t equals = component.find('=');
    if (equals != std::string_view::npos) {
      const std::string_view key = component.substr(0, equals);
      const std::string_view value = component.substr(equals + 1);
      if (key == "CN") common_names.push_back(value);
      if (key == "O") organisations.push_back(value);
    }
    start = i + 1;
  }
  const auto& names = common_names.empty() ? organisations : common_names;
  return names.size() == 1 && names.front() == printed_value(publisher);
}

base::Status verify_code_signature(const std::filesystem::path& file,
                                   const CodeSignaturePolicy& policy) {
  if (!has_signed_kind(file)) return refuse("not an .exe or .msi file");
  if (!usable_publisher(policy.publisher)) return refuse("no usable publisher setting");
  if (!readable_regular_file(policy.trust_anchors)) return refuse("trust anchors unreadable");
  const char* path_variable = std::getenv("PATH");
  auto verifier = find_program(kVerifier, path_variable != nullptr
                                              ? std::optional<std::string_view>(path_variable)
                                              : std::nullopt);
  if (!verifier) return refuse("osslsigncode is not installed");

  // The file is opened once, without following a link in its last component, and osslsigncode
  // reads that very open file through /proc/PID/fd/N (the child does not inherit our
  // descriptors, so /proc/self would not do). Renaming or replacing the name meanwhile changes
  // nothing about what is checked, which a check of lstat before passing the name would not
  // guarantee.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return refuse(errno == ELOOP ? "symbolic link" : "cannot open file");
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return refuse("cannot open file");
  if (!S_ISREG(opened.st_mode)) return refuse("not a regular file");
  const std::string through_proc =
      "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd.get());
  struct stat seen {};
  if (::stat(through_proc.c_str(), &seen) != 0 || seen.st_dev != opened.st_dev ||
      seen.st_ino != opened.st_ino) {
    return refuse("cannot open file");
  }

  Command command;
  command.argv = {verifier.value(), "verify",  "-in",
                  through_proc,     "-CAfile", policy.trust_anchors.string()};
  command.stdin_mode = Stdio::kNull;
  command.stderr_mode = Stdio::kNull;
  // A report is a few kilobytes per signature; a file that makes it grow past this is refused.
  command.output_limit = std::size_t{4} << 20;
  auto report = system_process_starter().run_capture_stdout(command);
  if (!report) return refuse("cannot run osslsigncode");

  const std::vector<std::string_view> lines = lines_of(report->standard_output);
  if (report->exit_code != 0) return refuse(failure_reason(lines));
  if (!certificate_table_holds_only_its_signature(fd.get())) return refuse("bad signature");
  const auto subject = signer_subject(lines);
  if (!subject || !subject_names_publisher(*subject, policy.publisher)) {
    return refuse("other publisher");
  }
  return base::ok_status();
}

}  // namespace platform

#include "platform/code_signature.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"
#include "src/update/signature_policy.h"
#include "tamzo/build_settings.h"
#include "tests/support/codesign_material.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::CodeSignaturePolicy;
using platform::verify_code_signature;
using tamzo_test::kCodesignMaterial;
using tamzo_test::ScopedEnv;

constexpr const char* kPublisher = "Tamzo Test Publisher";

// Flips the lowest bit of the byte at `offset` of `bytes`.
std::string flip(std::string bytes, std::size_t offset) {
  bytes.at(offset) = static_cast<char>(bytes.at(offset) ^ 1);
  return bytes;
}

// The offset of the last digit of the signing time inside the signature's signed attributes:
// the UTCTime after the signing-time attribute's object identifier.
std::size_t signing_time_digit(const std::string& bytes) {
  const std::string signing_time_oid = "\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x05";
  const std::size_t oid = bytes.find(signing_time_oid);
  const std::size_t utc_time = bytes.find("\x17\x0D", oid);
  if (oid == std::string::npos || utc_time == std::string::npos) return bytes.size();
  return utc_time + 2 + 11;  // YYMMDDHHMMSS, then 'Z'
}

std::uint32_t read_u32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i > 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes.at(offset + i - 1));
  }
  return value;
}

void write_u32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<char>(value >> (8 * i));
}

// A signed PE file with `extra` bytes appended to its certificate table (the last thing in
// the file), the sizes of the table and of its entry raised to match: osslsigncode still
// accepts it.
std::string grow_certificate_table(std::string bytes, std::uint32_t extra) {
  const std::size_t optional_header = read_u32(bytes, 0x3C) + 24;
  const bool pe32 = static_cast<unsigned char>(bytes.at(optional_header)) == 0x0B &&
                    bytes.at(optional_header + 1) == 0x01;
  const std::size_t security = optional_header + (pe32 ? 96 : 112) + 4 * 8;
  const std::uint32_t table = read_u32(bytes, security);
  const std::uint32_t size = read_u32(bytes, security + 4);
  EXPECT_EQ(table + size, bytes.size()) << "the table is not at the end";
  bytes.append(extra, 'Z');
  write_u32(bytes, security + 4, size + extra);
  write_u32(bytes, table, read_u32(bytes, table) + extra);
  return bytes;
}

enum class Make {
  kCopy,             // a copy of `source`
  kFlipCode,         // a copy with one byte of the program's code changed
  kFlipSigningTime,  // a copy with the signed signing time changed
  kGrowEntry,        // a copy with 16 bytes added inside its certificate table's entry
  kText,             // not a PE file at all
  kEmpty,
  kSymlink,    // a symbolic link to a copy of `source`
  kDirectory,  // a directory of that name
  kMissing,    // nothing
};

struct FileCase {
  const char* what;
  const char* source = "signed/publisher.exe";  // in the test material
  const char* name = "setup.exe";
  Make make = Make::kCopy;
  const char* anchors = "ca.pem";  // in the test material
  const char* publisher = kPublisher;
  bool without_verifier = false;  // PATH holds no osslsigncode
  const char* refusal = nullptr;  // the error text, or success when null
};

constexpr FileCase kFileCases[] = {
    {.what = "signed by the publisher"},
    {.what = "suffix in capitals", .name = "SETUP.EXE"},
    {.what = "an .msi name", .name = "Setup.Msi"},
    {.what = "no common name, the organisation is the publisher", .source = "signed/orgonly.exe"},
    {.what = "another authority trusted, signed under it",
     .source = "signed/rogue.exe",
     .anchors = "rogue-ca.pem"},
    {.what = "another publisher configured, signed by it",
     .source = "signed/other.exe",
     .publisher = "Other Test Publisher"},
    {.what = "unsigned",
     .source = "unsigned.exe",
     .refusal = "signature check failed: no signature"},
    {.what = "not a program",
     .make = Make::kText,
     .refusal = "signature check failed: no signature"},
    {.what = "empty", .make = Make::kEmpty, .refusal = "signature check failed: no signature"},
    {.what = "code changed after signing",
     .make = Make::kFlipCode,
     .refusal = "signature check failed: bad signature"},
    {.what = "signed attributes changed after signing",
     .make = Make::kFlipSigningTime,
     .refusal = "signature check failed: bad signature"},
    {.what = "bytes added to the certificate table and its entry",
     .make = Make::kGrowEntry,
     .refusal = "signature check failed: bad signature"},
    {.what = "bytes added to the certificate table and its entry, as an .msi name",
     .name = "setup.msi",
     .make = Make::kGrowEntry,
     .refusal = "signature check failed: bad signature"},
    {.what = "signed by another publisher",
     .source = "signed/other.exe",
     .refusal = "signature check failed: other publisher"},
    {.what = "publisher only inside an organisation holding '/'",
     .source = "signed/slashed.exe",
     .refusal = "signature check failed: other publisher"},
    {.what = "publisher's name from an untrusted authority",
     .source = "signed/rogue.exe",
     .refusal = "signature check failed: untrusted chain"},
    {.what = "publisher's name on a certificate not for code signing",
     .source = "signed/serveronly.exe",
     .refusal = "signature check failed: untrusted chain"},
    {.what = "the publisher only trusted under another authority",
     .anchors = "rogue-ca.pem",
     .refusal = "signature check failed: untrusted chain"},
    {.what = "a .txt name",
     .name = "setup.txt",
     .refusal = "signature check failed: not an .exe or .msi file"},
    {.what = "a name ending .exe.txt",
     .name = "setup.exe.txt",
     .refusal = "signature check failed: not an .exe or .msi file"},
    {.what = "an .appimage name",
     .name = "setup.appimage",
     .refusal = "signature check failed: not an .exe or .msi file"},
    {.what = "a symbolic link",
     .make = Make::kSymlink,
     .refusal = "signature check failed: symbolic link"},
    {.what = "a directory",
     .make = Make::kDirectory,
     .refusal = "signature check failed: not a regular file"},
    {.what = "missing",
     .make = Make::kMissing,
     .refusal = "signature check failed: cannot open file"},
    {.what = "trust anchors missing",
     .anchors = "no-such-ca.pem",
     .refusal = "signature check failed: trust anchors unreadable"},
    {.what = "trust anchors a directory",
     .anchors = "signed",
     .refusal = "signature check failed: trust anchors unreadable"},
    {.what = "no publisher configured",
     .publisher = "",
     .refusal = "signature check failed: no usable publisher setting"},
    {.what = "publisher setting with '='",
     .publisher = "CN=Tamzo Test Publisher",
     .refusal = "signature check failed: no usable publisher setting"},
    {.what = "osslsigncode missing",
     .without_verifier = true,
     .refusal = "signature check failed: osslsigncode is not installed"},
};

fs::path make_file(const tamzo_test::ScratchDir& dir, const FileCase& c) {
  const std::string source = tamzo_test::read_file(kCodesignMaterial / c.source);
  switch (c.make) {
    case Make::kCopy:
      return dir.write(c.name, source);
    case Make::kFlipCode:
      return dir.write(c.name, flip(source, 0x200));
    case Make::kFlipSigningTime:
      return dir.write(c.name, flip(source, signing_time_digit(source)));
    case Make::kGrowEntry:
      return dir.write(c.name, grow_certificate_table(source, 16));
    case Make::kText:
      return dir.write(c.name, "not a program\n");
    case Make::kEmpty:
      return dir.write(c.name, "");
    case Make::kSymlink: {
      const fs::path target = dir.write("target.exe", source);
      fs::create_symlink(target, dir.path() / c.name);
      return dir.path() / c.name;
    }
    case Make::kDirectory:
      fs::create_directory(dir.path() / c.name);
      return dir.path() / c.name;
    case Make::kMissing:
      return dir.path() / c.name;
  }
  return dir.path() / c.name;
}

TEST(CodeSignature, VerifiesFilesAgainstThePolicy) {
  for (const FileCase& c : kFileCases) {
    SCOPED_TRACE(c.what);
    tamzo_test::ScratchDir dir;
    const fs::path file = make_file(dir, c);
    const CodeSignaturePolicy policy{kCodesignMaterial / c.anchors, c.publisher};
    const tamzo_test::ScratchDir empty;
    std::optional<ScopedEnv> path;
    if (c.without_verifier) path.emplace("PATH", empty.path().string());

    const base::Status verified = verify_code_signature(file, policy);

    if (c.refusal == nullptr) {
      EXPECT_TRUE(verified) << verified.error();
    } else {
      EXPECT_FALSE(verified);
      if (verified) continue;
      EXPECT_EQ(verified.error(), c.refusal);
    }
  }
}

TEST(CodeSignature, BuildPolicyComesFromTheSettings) {
  const CodeSignaturePolicy policy = tamzo::build_code_signature_policy();
  EXPECT_EQ(policy.trust_anchors, fs::path(tamzo::settings::kTrustAnchors));
  EXPECT_EQ(policy.publisher, tamzo::settings::kPublisher);

  // A build configured with the test authority's ca.pem (and its material beside it) and the
  // test publisher accepts that publisher's program and no other.
  const fs::path material = policy.trust_anchors.parent_path();
  if (policy.publisher != kPublisher || !fs::exists(material / "signed/publisher.exe")) {
    GTEST_SKIP() << "this build does not trust the test authority";
  }
  tamzo_test::ScratchDir dir;
  const fs::path signed_file =
      dir.write("setup.exe", tamzo_test::read_file(material / "signed/publisher.exe"));
  const fs::path other_file =
      dir.write("other.exe", tamzo_test::read_file(material / "signed/other.exe"));
  const base::Status ok = verify_code_signature(signed_file, policy);
  EXPECT_TRUE(ok) << ok.error();
  const base::Status other = verify_code_signature(other_file, policy);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error(), "signature check failed: other publisher");
}

struct SubjectCase {
  std::string_view subject;
  std::string_view publisher;
  bool names_it;
};

constexpr SubjectCase kSubjectCases[] = {
    {"/O=Tamzo Test Publisher/CN=Tamzo Test Publisher", kPublisher, true},
    {"/CN=Tamzo Test Publisher", kPublisher, true},
    {"/C=DE/O=Tamzo Test Publisher", kPublisher, true},
    {"/O=A+CN=Tamzo Test Publisher", kPublisher, true},
    {"/O=Tamzo Test Publisher/CN=Other", kPublisher, false},
    {"/OU=Tamzo Test Publisher", kPublisher, false},
    {"/O=X\\/CN=Tamzo Test Publisher", kPublisher, false},
    {"/O=X\\+CN=Tamzo Test Publisher", kPublisher, false},
    {"/O=X\\/CN=Tamzo Test Publisher/CN=Y", kPublisher, false},
    {"/CN=Tamzo Test Publisher/CN=Tamzo Test Publisher", kPublisher, false},
    {"/O=Tamzo Test Publisher/O=Other", kPublisher, false},
    {"/CN=Tamzo Test Publisher\\+x", kPublisher, false},
    {"/CN=Tamzo Test Publisher ", kPublisher, false},
    {"/CN=tamzo test publisher", kPublisher, false},
    {"/CN=Tamzo Test Publisher\\x00", kPublisher, false},
    {"/CN=Tamzo Test Publisher\\", kPublisher, false},
    {"CN=Tamzo Test Publisher", kPublisher, false},
    {"", kPublisher, false},
    {"/CN=", "", false},
    {"/CN=A\\+B", "A+B", true},
    {"/CN=A\\/B", "A/B", true},
    {"/CN=A+B", "A+B", false},
    {"/CN=A\\/O=B", "A/O=B", false},
    {"/CN=A\\B", "A\\B", false},
    {"/CN=Caf\\xC3\\xA9", "Caf\xC3\xA9", false},
};

TEST(CodeSignature, ReadsThePublisherFromThePrintedSubject) {
  for (const SubjectCase& c : kSubjectCases) {
    EXPECT_EQ(platform::subject_names_publisher(c.subject, c.publisher), c.names_it)
        << "subject \"" << c.subject << "\", publisher \"" << c.publisher << "\"";
  }
}

}  // namespace

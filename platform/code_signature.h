// Checking an installer's Authenticode signature before it is started.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform {

struct CodeSignaturePolicy {
  // PEM bundle of the authorities trusted for code signing.
  std::filesystem::path trust_anchors;
  // The signer the file must carry: the common name of the signing certificate's subject, or its
  // organisation when the subject has no common name. Printable ASCII without '\' and '='.
  std::string publisher;
};

// Verifies `file` with `osslsigncode verify` (found on PATH) against the policy's trust anchors
// and compares the signer with the publisher. Every refusal is one of these texts:
//   "signature check failed: not an .exe or .msi file"   by the name (ASCII case ignored)
//   "signature check failed: no usable publisher setting"
//   "signature check failed: trust anchors unreadable"
//   "signature check failed: osslsigncode is not installed"
//   "signature check failed: symbolic link"              the file itself is a link
//   "signature check failed: not a regular file"
//   "signature check failed: cannot open file"
//   "signature check failed: cannot run osslsigncode"
//   "signature check failed: no signature"               none, or not a PE or MSI file at all
//   "signature check failed: bad signature"              content or signed data altered, or
//                                                        bytes added to the certificate table
//   "signature check failed: untrusted chain"            no chain to an anchor, or the
//                                                        certificate is not fit for code signing
//   "signature check failed: other publisher"            valid, but signed by someone else
// Only osslsigncode's success lets a file pass; which failure text a failed verification gets
// is read from its report.
base::Status verify_code_signature(const std::filesystem::path& file,
                                   const CodeSignaturePolicy& policy);

// Whether a subject as osslsigncode prints it ("/O=Maker/CN=Maker Ltd", values escaping '/' and
// '+' with '\' and other bytes outside printable ASCII as "\xHH", '+' joining the members of one
// name component) names `publisher` as the policy above describes. False for an unusable
// publisher.
bool subject_names_publisher(std::string_view printed_subject, std::string_view publisher);

}  // namespace platform

// The certificate table of a signed PE file, read from its headers.
#pragma once

namespace platform {

// False when `fd` is a PE file whose certificate table (the security directory) is larger
// than the signature it starts with, a PKCS#7 structure after the 8-byte entry header,
// rounded up to 8 bytes; false as well when that table cannot be read. A verifier accepts
// bytes appended there, so they must not pass as signed content. True for a file that is not
// a PE file (an MSI file keeps its signature elsewhere).
bool certificate_table_holds_only_its_signature(int fd);

}  // namespace platform

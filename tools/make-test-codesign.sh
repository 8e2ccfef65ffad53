#!/usr/bin/env bash
# Makes the code-signing material of the tests in DIR:
#   ca.pem                 the test authority the test build trusts (key: ca.key)
#   publisher.{pem,key}    CN "Tamzo Test Publisher", issued by ca.pem
#   other.{pem,key}        CN "Other Test Publisher", issued by ca.pem
#   orgonly.{pem,key}      no CN, O "Tamzo Test Publisher", issued by ca.pem
#   slashed.{pem,key}      no CN, O "X/CN=Tamzo Test Publisher", issued by ca.pem
#   serveronly.{pem,key}   CN "Tamzo Test Publisher" for TLS servers only, issued by ca.pem
#   rogue-ca.pem           an untrusted authority with the same name as ca.pem (key: rogue-ca.key)
#   rogue.{pem,key}        CN "Tamzo Test Publisher", issued by rogue-ca.pem
#   unsigned.exe           a minimal PE32 program
#   signed/NAME.exe        unsigned.exe signed with NAME.{pem,key}, for each leaf above
# Keeps existing material that is complete and valid for another day. Runs under a lock, so
# parallel callers (test programs) never see a half-made set.
set -euo pipefail

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir="$1"
layout="tamzo test codesign 1"
leaves=(publisher other orgonly slashed serveronly rogue)

mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9

complete() {
  [ "$(cat "$dir/.layout" 2>/dev/null)" = "$layout" ] || return 1
  local file
  for file in ca.pem rogue-ca.pem unsigned.exe; do [ -s "$dir/$file" ] || return 1; done
  local leaf
  for leaf in "${leaves[@]}"; do
    for file in "$leaf.pem" "$leaf.key" "signed/$leaf.exe"; do [ -s "$dir/$file" ] || return 1; done
  done
  openssl x509 -in "$dir/ca.pem" -noout -checkend 86400 >/dev/null 2>&1 &&
    openssl x509 -in "$dir/publisher.pem" -noout -checkend 86400 >/dev/null 2>&1
}
if complete; then exit 0; fi

work="$(mktemp -d "$dir/.make-test-codesign.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir "$work/signed"

# quiet COMMAND...: runs it with its chatter on standard error shown only when it fails.
quiet() { "$@" 2>"$work/stderr" || { cat "$work/stderr" >&2 && return 1; }; }
new_key() { (umask 077 && quiet openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"); }

# Our own configurations, so the system openssl.cnf adds no extensions of its own.
cat >"$work/authority.ext" <<'EXT'
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
EXT
cat >"$work/codesign.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT
cat >"$work/serveronly.ext" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EXT

# request NAME "KEY = VALUE"...: a key and a certificate request with that subject.
request() {
  local name="$1"
  shift
  new_key "$work/$name.key"
  {
    printf '[req]\nprompt = no\nutf8 = yes\ndistinguished_name = dn\n[dn]\n'
    printf '%s\n' "$@"
  } >"$work/$name.cnf"
  openssl req -new -config "$work/$name.cnf" -key "$work/$name.key" -out "$work/$name.csr"
}

# authority NAME: a self-signed authority named "Tamzo Test Code Signing CA".
authority() {
  request "$1" "CN = Tamzo Test Code Signing CA"
  quiet openssl x509 -req -in "$work/$1.csr" -key "$work/$1.key" -days 30 -sha256 \
    -extfile "$work/authority.ext" -out "$work/$1.pem"
}

# leaf NAME AUTHORITY EXTENSIONS SERIAL "KEY = VALUE"...: a certificate issued by AUTHORITY.
leaf() {
  local name="$1" authority="$2" extensions="$3" serial="$4"
  shift 4
  request "$name" "$@"
  quiet openssl x509 -req -in "$work/$name.csr" -CA "$work/$authority.pem" -CAkey "$work/$authority.key" \
    -days 30 -sha256 -set_serial "$serial" -extfile "$work/$extensions.ext" \
    -out "$work/$name.pem"
}

authority ca
authority rogue-ca
leaf publisher ca codesign 2 "O = Tamzo Test Publisher" "CN = Tamzo Test Publisher"
leaf other ca codesign 3 "O = Tamzo Test Publisher" "CN = Other Test Publisher"
leaf orgonly ca codesign 4 "O = Tamzo Test Publisher"
leaf slashed ca codesign 5 "O = X/CN=Tamzo Test Publisher"
leaf serveronly ca serveronly 6 "CN = Tamzo Test Publisher"
leaf rogue rogue-ca codesign 7 "CN = Tamzo Test Publisher"

# A PE32 console program of one section holding `ret`: DOS header, PE signature, file header,
# optional header with 16 data directories, one section header, then the section at 0x200.
python3 - "$work/unsigned.exe" <<'EOF'
import struct, sys
dos = bytearray(64)
dos[0:2] = b"MZ"
struct.pack_into("<I", dos, 0x3C, 0x40)
file_header = struct.pack("<HHIIIHH", 0x14C, 1, 0, 0, 0, 224, 0x0102)
optional = struct.pack(
    "<HBBIIIIIIIIIHHHHHHIIIIHHIIIIII",
    0x10B, 14, 0, 0x200, 0, 0, 0x1000, 0x1000, 0x1000,  # magic .. base of data
    0x400000, 0x1000, 0x200,                             # image base, alignments
    6, 0, 0, 0, 6, 0, 0,                                 # versions, win32 version value
    0x2000, 0x200, 0, 3, 0x8140,                         # sizes, checksum, console, dll flags
    0x100000, 0x1000, 0x100000, 0x1000, 0, 16) + bytes(16 * 8)
section = struct.pack("<8sIIIIIIHHI", b".text", 1, 0x1000, 0x200, 0x200, 0, 0, 0, 0, 0x60000020)
headers = bytes(dos) + b"PE\0\0" + file_header + optional + section
image = headers + bytes(0x200 - len(headers)) + b"\xC3" + bytes(0x1FF)
with open(sys.argv[1], "wb") as out:
    out.write(image)
EOF

for name in "${leaves[@]}"; do
  quiet osslsigncode sign -certs "$work/$name.pem" -key "$work/$name.key" \
    -in "$work/unsigned.exe" -out "$work/signed/$name.exe" >/dev/null
done

# Without the layout mark until every file is in place.
rm -f "$dir/.layout"
mkdir -p "$dir/signed"
for file in ca.pem ca.key rogue-ca.pem rogue-ca.key unsigned.exe; do mv -f "$work/$file" "$dir/$file"; done
for name in "${leaves[@]}"; do
  mv -f "$work/$name.key" "$dir/$name.key"
  mv -f "$work/$name.pem" "$dir/$name.pem"
  mv -f "$work/signed/$name.exe" "$dir/signed/$name.exe"
done
printf '%s\n' "$layout" >"$dir/.layout"

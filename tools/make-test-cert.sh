#!/usr/bin/env bash
# Makes the test certificate: DIR/cert.pem (self-signed, CA:TRUE, serverAuth, 30 days) and
# DIR/key.pem (EC P-256). Keeps an existing pair that matches and is valid for another day.
set -euo pipefail

if [ "$#" -ne 1 ] || [ -z "$1" ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
dir="$1"
cert="$dir/cert.pem"
key="$dir/key.pem"

public_key_of_cert() { openssl x509 -in "$1" -noout -pubkey 2>/dev/null; }
public_key_of_key() { openssl pkey -in "$1" -pubout 2>/dev/null; }

if [ -s "$cert" ] && [ -s "$key" ] &&
  openssl x509 -in "$cert" -noout -checkend 86400 >/dev/null 2>&1 &&
  [ "$(public_key_of_cert "$cert")" = "$(public_key_of_key "$key")" ]; then
  exit 0
fi

mkdir -p "$dir"
work="$(mktemp -d "$dir/.make-test-cert.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Our own configuration, so the system openssl.cnf adds no extensions of its own.
cat >"$work/req.cnf" <<'EOF'
[req]
prompt = no
distinguished_name = dn
x509_extensions = v3

[dn]
O = Tamzo tests
CN = Tamzo test certificate

[v3]
basicConstraints = critical, CA:TRUE
keyUsage = critical, digitalSignature, keyCertSign
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
subjectAltName = @names

[names]
DNS.1 = localhost
DNS.2 = tamzo.test
DNS.3 = *.tamzo.test
DNS.4 = www.tamzo.test
DNS.5 = app.tamzo.test
DNS.6 = foreign.test
DNS.7 = *.foreign.test
IP.1 = 127.0.0.1
EOF

(
  umask 077
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$work/key.pem" 2>/dev/null
)
openssl req -new -x509 -config "$work/req.cnf" -key "$work/key.pem" -days 30 -sha256 \
  -out "$work/cert.pem"

mv -f "$work/key.pem" "$key"
mv -f "$work/cert.pem" "$cert"

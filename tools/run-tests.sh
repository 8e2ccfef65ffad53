#!/usr/bin/env bash
# Builds the production program and a test build, then runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

# The production build: its e2e checks run it offline inside a network namespace.
cmake -S "$root" -B "$root/build" -DTAMZO_BUILD_TESTS=OFF -DTAMZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$jobs"

# The test build: local hosts, a TLS certificate it trusts, and a code-signing authority and
# publisher of its own.
"$root/tools/make-test-cert.sh" "$root/build-test/test-ca"
"$root/tools/make-test-codesign.sh" "$root/build-test/test-codesign"
cmake -S "$root" -B "$root/build-test" \
  -DTAMZO_APP_HOST=localhost -DTAMZO_SECOND_HOST=www.tamzo.test -DTAMZO_MAKER_DOMAIN=tamzo.test \
  -DTAMZO_TEST_CA="$root/build-test/test-ca/cert.pem" \
  -DTAMZO_TRUST_ANCHORS="$root/build-test/test-codesign/ca.pem" \
  -DTAMZO_PUBLISHER="Tamzo Test Publisher" >/dev/null
cmake --build "$root/build-test" -j "$jobs"

export TAMZO_PRODUCTION_SHELL="$root/build/tamzo-fenwardesk"
ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure --timeout 300

#!/usr/bin/env bash
# Checks the formatting, builds the production program and a test build, runs every test, then
# runs the unit tests (all but e2e) once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer made by clang. Every build treats warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

"$root/tools/check-format.sh"

# The production build, as a user makes it: its e2e checks run it offline inside a network
# namespace.
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DTAMZO_WERROR=ON \
  -DTAMZO_BUILD_TESTS=OFF -DTAMZO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build" -j "$jobs"

# A test build in folder $1 (further cmake arguments after it): local hosts, a TLS certificate
# it trusts, and a code-signing authority and publisher of its own.
make_test_build() {
  local dir=$1
  shift
  "$root/tools/make-test-cert.sh" "$dir/test-ca"
  "$root/tools/make-test-codesign.sh" "$dir/test-codesign"
  cmake -S "$root" -B "$dir" -DTAMZO_WERROR=ON \
    -DTAMZO_APP_HOST=localhost -DTAMZO_SECOND_HOST=www.tamzo.test -DTAMZO_MAKER_DOMAIN=tamzo.test \
    -DTAMZO_TEST_CA="$dir/test-ca/cert.pem" \
    -DTAMZO_TRUST_ANCHORS="$dir/test-codesign/ca.pem" \
    -DTAMZO_PUBLISHER="Tamzo Test Publisher" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

make_test_build "$root/build-test"
TAMZO_PRODUCTION_SHELL="$root/build/tamzo-fenwardesk" \
  ctest --test-dir "$root/build-test" -j "$jobs" --output-on-failure --timeout 300

echo "sanitizer run: the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
make_test_build "$root/build-sanitize" -DTAMZO_SANITIZE=address,undefined -DTAMZO_BUILD_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
# GTK and the web engine leak on their own: the unit tests that drive a real window run with
# leak detection off, all others with it on.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -L unit -LE display -j "$jobs" --output-on-failure \
  --timeout 300
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build-sanitize" -L display -j "$jobs" --output-on-failure --timeout 300

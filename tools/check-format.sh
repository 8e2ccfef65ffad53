#!/usr/bin/env bash
# Checks every C++ file of the checkout (tracked or new, not ignored) against .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' \
  | while read -r f; do if [ -f "$f" ]; then printf '%s\n' "$f"; fi; done)
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "format check failed: clang-format -i FILE... fixes the files above" >&2
  exit 1
fi
echo "format check: ${#files[@]} C++ files clean"

#!/usr/bin/env bash
# Fails when a C/C++ file of the tree differs from what clang-format makes of
# it under the root .clang-format. Formatting follows Debian 12's clang-format
# (version 14); other versions format some constructs differently, so the
# check refuses to run with them rather than report drift that is not there.
# Usage: tools/check-format.sh [file ...]   (default: every C/C++ file git knows)
set -euo pipefail
cd "$(dirname "$0")/.."

format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is missing; run tools/install-deps.sh" >&2
  exit 2
fi
version=$("$format" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
if [ "$version" != 14 ]; then
  echo "check-format: needs clang-format 14, found: $("$format" --version)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  # Through a variable: a failing git stops the script, as a failing
  # process substitution would not.
  listed=$(git ls-files -- '*.h' '*.cpp' '*.c')
  files=()
  if [ -n "$listed" ]; then
    mapfile -t files <<<"$listed"
  fi
fi
[ ${#files[@]} -gt 0 ] || exit 0

# One clang-format run per batch of files; its diagnostics name the files.
# It ends non-zero for drift too, so a failure that names no drifted file
# (an unreadable file, a bad .clang-format) is reported with its output.
status=0
output=$(printf '%s\0' "${files[@]}" | xargs -0 "$format" --style=file --dry-run --Werror 2>&1) || status=$?
drifted=$(sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' <<<"$output" | sort -u)
if [ -n "$drifted" ]; then
  echo "Not formatted (run: $format -i <file>):"
  echo "$drifted" | sed 's/^/  /'
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "check-format: $format failed:" >&2
  echo "$output" >&2
  exit 2
fi

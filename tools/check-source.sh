#!/usr/bin/env bash
# House rules a script can see: no unsafe C string and number functions, and
# includes between modules only where tools/module-dependencies.txt allows.
set -euo pipefail
cd "$(dirname "$0")/.."
# git grep ends 1 when nothing matches; anything above is a failure of the
# search itself (no work tree, an unreadable file), which fails the check.
status=0
# Qualified (std::atoi, ::sprintf) or not; a member of another name
# (QString::sprintf, obj.atoi) is not the C library's.
hits=$(git grep -n -E '(^|[^_a-zA-Z0-9:.>])((std)?::)?(sprintf|vsprintf|strcpy|strcat|atoi|atol|atof|gets)\(' \
  -- '*.h' '*.cpp' '*.c') || status=$?
if [ "$status" -gt 1 ]; then
  echo "check-source: searching the sources failed" >&2
  exit 2
fi
if [ -n "$hits" ]; then
  echo "Banned functions (use snprintf, std::string, std::from_chars):"
  echo "$hits"
  exit 1
fi

# Includes between modules follow the table of allowed uses.
python3 tools/check-includes.py

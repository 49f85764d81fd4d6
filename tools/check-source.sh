#!/usr/bin/env bash
# House rules a script can see: no unsafe C string and number functions, no
# test case that asserts nothing, and includes between modules only where
# tools/module-dependencies.txt allows.
set -euo pipefail
cd "$(dirname "$0")/.."
# git grep ends 1 when nothing matches; anything above is a failure of the
# search itself (no work tree, an unreadable file), which fails the check.
status=0
# Called or named, qualified (std::atoi, ::std::atoi, std :: sprintf,
# using std::atoi) or not (atoi(, &atoi); a member of another name
# (QString::sprintf, obj.atoi) is not the C library's.
banned='(?:sprintf|vsprintf|strcpy|strcat|atoi|atol|atof|gets)'
qualified="(?:(?:::\s*)?std\s*::\s*|::\s*)$banned\b"
hits=$(git grep -n -P "(?<![\w.>:])(?:$qualified|$banned\(|&\s*$banned\b)" \
  -- '*.h' '*.cpp' '*.c') || status=$?
if [ "$status" -gt 1 ]; then
  echo "check-source: searching the sources failed" >&2
  exit 2
fi
failed=0
if [ -n "$hits" ]; then
  echo "Banned functions (use snprintf, std::string, std::from_chars):"
  echo "$hits"
  failed=1
fi

# Every test case can fail.
python3 tools/check-assertions.py || failed=1
# Includes between modules follow the table of allowed uses.
python3 tools/check-includes.py || failed=1
exit "$failed"

#!/usr/bin/env bash
# House rules a script can see: no unsafe C string and number functions, no
# status pane, status code or naming mode given as a number, no test case
# that asserts nothing, and includes between modules only where
# tools/module-dependencies.txt allows.
set -euo pipefail
cd "$(dirname "$0")/.."
# The lines of the sources that match a Perl pattern; git grep ends 1 when
# nothing matches, and anything above is a failure of the search itself (no
# work tree, an unreadable file), which fails the check.
matches() {
  local status=0
  git grep -n -P "$1" -- '*.h' '*.cpp' '*.c' || status=$?
  if [ "$status" -gt 1 ]; then
    echo "check-source: searching the sources failed" >&2
    return 2
  fi
}
failed=0
# Called or named, qualified (std::atoi, ::std::atoi, std :: sprintf,
# using std::atoi) or not (atoi(, &atoi); a member of another name
# (QString::sprintf, obj.atoi) is not the C library's.
banned='(?:sprintf|vsprintf|strcpy|strcat|atoi|atol|atof|gets)'
qualified="(?:(?:::\s*)?std\s*::\s*|::\s*)$banned\b"
hits=$(matches "(?<![\w.>:])(?:$qualified|$banned\(|&\s*$banned\b)") || exit 2
if [ -n "$hits" ]; then
  echo "Banned functions (use snprintf, std::string, std::from_chars):"
  echo "$hits"
  failed=1
fi
# Status panes, status codes and naming modes are said by name.
hits=$(matches '(?<![\w])(?:SetPane|OnStatus|StatusToSink|SetNamingMode)\(\s*[0-9]') || exit 2
if [ -n "$hits" ]; then
  echo "Numbers where a name is due (tarsel::frame::StatusPane, tarsel::core::Status..., ISaveInfo::kNaming...):"
  echo "$hits"
  failed=1
fi

# Every test case can fail.
python3 tools/check-assertions.py || failed=1
# Includes between modules follow the table of allowed uses.
python3 tools/check-includes.py || failed=1
exit "$failed"

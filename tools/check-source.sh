#!/usr/bin/env bash
# House rules a script can see: no unsafe C string and number functions, no
# status pane, status code or naming mode given as a number, no message box or
# file dialog but the plain ones, no test case that asserts nothing, and
# includes between modules only where tools/module-dependencies.txt allows.
set -euo pipefail
cd "$(dirname "$0")/.."
# The lines of the sources (or of the paths given after the pattern) that
# match a Perl pattern; git grep ends 1 when nothing matches, and anything
# above is a failure of the search itself (no work tree, an unreadable file),
# which fails the check.
matches() {
  local pattern=$1 status=0
  shift
  [ $# -gt 0 ] || set -- '*.h' '*.cpp' '*.c'
  git grep -n -P "$pattern" -- "$@" || status=$?
  if [ "$status" -gt 1 ]; then
    echo "check-source: searching the sources failed" >&2
    return 2
  fi
}
failed=0
# Shows what a search found under its title and fails the check.
refuse() {
  if [ -n "$hits" ]; then
    echo "$1"
    echo "$hits"
    failed=1
  fi
}
# Called or named, qualified (std::atoi, ::std::atoi, std :: sprintf,
# using std::atoi) or not (atoi(, &atoi); a member of another name
# (QString::sprintf, obj.atoi) is not the C library's.
banned='(?:sprintf|vsprintf|strcpy|strcat|atoi|atol|atof|gets)'
qualified="(?:(?:::\s*)?std\s*::\s*|::\s*)$banned\b"
hits=$(matches "(?<![\w.>:])(?:$qualified|$banned\(|&\s*$banned\b)") || exit 2
refuse "Banned functions (use snprintf, std::string, std::from_chars):"

# Status panes, status codes and naming modes are said by name.
hits=$(matches '(?<!\w)(?:SetPane|OnStatus|StatusToSink|SetNamingMode)\(\s*[0-9]') || exit 2
refuse "Numbers where a name is due (tarsel::frame::StatusPane, tarsel::core::Status..., ISaveInfo::kNaming...):"

# Texts from outside show as written: every box and file dialog of the
# programs is made by plainui's helpers (PlainMessageBox::ask, PlainFileDialog's),
# never by Qt's own statics or classes, which read a file's or camera's name as
# markup, nor made elsewhere, however: new, make_unique or make_shared, or a
# variable, of the plain ones too (a dialog on the stack dies twice when a
# nested loop deletes its owner: a plain one made with new runs through
# PlainFileDialog::choose), nor a Qt one made as a temporary, nor any under
# another name (using, typedef). QInputDialog has no plain helper at all.
qt_dialogs='(?:[\w:]*::)?(?:QMessageBox|QFileDialog)\b'
dialogs='(?:[\w:]*::)?(?:QMessageBox|QFileDialog|PlainMessageBox|PlainFileDialog|PlainSaveDialog)\b'
qt_boxes='QMessageBox::(?:warning|information|question|critical|about|aboutQt)\(|QFileDialog::get[A-Za-z]*\('
qt_boxes+="|(?<!\w)QInputDialog\b|(?<!\w)new\s+$qt_dialogs|\bmake_(?:unique|shared)\s*<\s*$qt_dialogs"
qt_boxes+="|(?<![\w:<])$dialogs\s+[A-Za-z_]\w*\s*[({;=]"
qt_boxes+="|(?<![\w:<])$qt_dialogs\s*[({]|\b(?:using\s+\w+\s*=|typedef)\s*$dialogs"
hits=$(matches "$qt_boxes" '*.h' '*.cpp' ':!plainui/') || exit 2
refuse "Message boxes and file dialogs made outside plainui's helpers (use tarsel::plainui::PlainMessageBox::ask, PlainFileDialog's):"

# Every test case can fail.
python3 tools/check-assertions.py || failed=1
# Includes between modules follow the table of allowed uses.
python3 tools/check-includes.py || failed=1
exit "$failed"

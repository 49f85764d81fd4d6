#!/usr/bin/env bash
# House rules a script can see: no unsafe C string and number functions, no
# message box or file dialog but the plain ones, and includes between modules
# only where tools/module-dependencies.txt allows.
set -euo pipefail
cd "$(dirname "$0")/.."
# git grep ends 1 when nothing matches; anything above is a failure of the
# search itself (no work tree, an unreadable file), which fails the check.
status=0
# Shows what a search found under its title and fails the check; a search
# that failed itself fails it too.
refuse() {
  if [ "$status" -gt 1 ]; then
    echo "check-source: searching the sources failed" >&2
    exit 2
  fi
  if [ -n "$hits" ]; then
    echo "$1"
    echo "$hits"
    exit 1
  fi
}
# Qualified (std::atoi, ::sprintf) or not; a member of another name
# (QString::sprintf, obj.atoi) is not the C library's.
hits=$(git grep -n -E '(^|[^_a-zA-Z0-9:.>])((std)?::)?(sprintf|vsprintf|strcpy|strcat|atoi|atol|atof|gets)\(' \
  -- '*.h' '*.cpp' '*.c') || status=$?
refuse "Banned functions (use snprintf, std::string, std::from_chars):"

# Texts from outside show as written: every box and file dialog of the
# programs is made by plainui (PlainMessageBox::ask, PlainFileDialog), never
# by Qt's own statics or classes, which read a file's or camera's name as markup.
hits=$(git grep -n -E -e 'QMessageBox::(warning|information|question|critical|about|aboutQt)\(' \
  -e 'QFileDialog::get[A-Za-z]*\(' -e '(^|[^A-Za-z0-9_])new (QMessageBox|QFileDialog)\(' \
  -e '(^|[^A-Za-z0-9_])(QMessageBox|QFileDialog) [a-z][A-Za-z0-9_]*[({]' -- '*.h' '*.cpp' ':!plainui/') || status=$?
refuse "Qt's own message boxes and file dialogs (use tarsel::plainui::PlainMessageBox::ask, PlainFileDialog):"

# Includes between modules follow the table of allowed uses.
python3 tools/check-includes.py

// The file dialog of the program and the saver plug-ins: always the dialog
// drawn by Qt (a native one would ask in its own way), read-only. Qt's own
// Delete action and key ask "Are you sure you want to delete" with the
// file's name read as markup: a name another user left in a shared folder,
// written as an image tag, would make the question load or allocate whatever
// the tag asks for. Read-only, the dialog offers no Delete (nor Rename and
// New Folder, which belong with it); names in its lists are shown as
// written. Every file dialog of the programs is made here. User-interface
// thread only. A dialog starts at the folder (or file) it is given when that
// is an absolute path that exists or lies in a folder that does, else in
// the user's documents (the home folder without them): never in the
// working directory.
#pragma once

#include <QFileDialog>

namespace tarsel::plainui {

class PlainFileDialog : public QFileDialog {
public:
  explicit PlainFileDialog(QWidget* parent, const QString& folder = QString(),
                           const QString& filter = QString());

  // Runs `dialog`, made with new, modally and deletes it: the first file
  // chosen, empty when cancelled. Closing the dialog's owner while it waits
  // deletes the dialog with the owner (and gives empty), never an object on
  // the stack.
  static QString choose(PlainFileDialog* dialog);
  // An existing folder the user chose, started at `start`; empty when cancelled.
  static QString chooseFolder(QWidget* parent, const QString& title, const QString& start);
  // An existing file the user chose, started at `start` (a folder or a
  // file), shown through `filter`; empty when cancelled.
  static QString chooseFile(QWidget* parent, const QString& title, const QString& start,
                            const QString& filter);
};

} // namespace tarsel::plainui

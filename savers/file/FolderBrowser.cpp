/*
 * Asks for a folder with the plain folder dialog, keeping the current folder when the user cancels
 * or picks nothing.
 */
#include "savers/file/FolderBrowser.h"

#include "plainui/PlainFileDialog.h"
#include "savers/file/FileSaverTexts.h"

namespace tarsel::filesaver {

QString BrowseForFolder(QWidget* parent, const QString& current) {
  const QString chosen =
      plainui::PlainFileDialog::chooseFolder(parent, QString::fromLatin1(String(IDS_SELECT_FOLDER)), current);
  return chosen.isEmpty() ? current : chosen;
}

} // namespace tarsel::filesaver

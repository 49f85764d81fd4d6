#include "plainui/PlainSaveDialog.h"

#include "plainui/PlainMessageBox.h"

#include <QFileInfo>

namespace tarsel::plainui {

PlainSaveDialog::PlainSaveDialog(QWidget* parent, const QString& folder, const QString& filter)
    : PlainFileDialog(parent, folder, filter) {
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
}

void PlainSaveDialog::accept() {
  const QStringList files = selectedFiles();
  // A folder the user typed is opened by the file dialog, not replaced.
  const QFileInfo chosen(files.isEmpty() ? QString() : files.constFirst());
  if (!files.isEmpty() && chosen.exists() && !chosen.isDir()) {
    // The file dialog's own words, in the user's language where Qt has them.
    const QString text =
        QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(chosen.fileName());
    if (PlainMessageBox::ask(this, QMessageBox::Warning, windowTitle(), text,
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  QFileDialog::accept();
}

} // namespace tarsel::plainui

#include "plainui/PlainSaveDialog.h"

#include "plainui/PlainMessageBox.h"

#include <QFileInfo>
#include <QPointer>

namespace tarsel::plainui {

PlainSaveDialog::PlainSaveDialog(QWidget* parent, const QString& folder, const QString& filter)
    : QFileDialog(parent, QString(), folder, filter) {
  setOption(QFileDialog::DontUseNativeDialog);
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
    // On the heap: closing the dialog's owner while the question waits
    // deletes the question with the dialog, and must not delete a stack object.
    const QPointer<QMessageBox> box = new PlainMessageBox(QMessageBox::Warning, windowTitle(), text,
                                                          QMessageBox::Yes | QMessageBox::No, this);
    box->setDefaultButton(QMessageBox::No);
    const int answer = box->exec();
    if (!box)
      return;
    delete box.data();
    if (answer != QMessageBox::Yes)
      return;
  }
  QFileDialog::accept();
}

} // namespace tarsel::plainui

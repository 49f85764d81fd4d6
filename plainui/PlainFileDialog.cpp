#include "plainui/PlainFileDialog.h"

#include <QPointer>

namespace tarsel::plainui {
namespace {

// The one choice of a modal dialog on the heap: closing its owner while it
// waits deletes it with the owner, and must not delete a stack object.
QString choose(PlainFileDialog* made) {
  const QPointer<PlainFileDialog> dialog = made;
  const int answer = dialog->exec();
  if (!dialog)
    return {};
  const QStringList files = dialog->selectedFiles();
  delete dialog.data();
  return answer == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString();
}

} // namespace

PlainFileDialog::PlainFileDialog(QWidget* parent, const QString& folder, const QString& filter)
    : QFileDialog(parent, QString(), folder, filter) {
  setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
}

QString PlainFileDialog::chooseFolder(QWidget* parent, const QString& title, const QString& start) {
  auto* dialog = new PlainFileDialog(parent, start);
  dialog->setWindowTitle(title);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly);
  return choose(dialog);
}

QString PlainFileDialog::chooseFile(QWidget* parent, const QString& title, const QString& start,
                                    const QString& filter) {
  auto* dialog = new PlainFileDialog(parent, start, filter);
  dialog->setWindowTitle(title);
  dialog->setFileMode(QFileDialog::ExistingFile);
  return choose(dialog);
}

} // namespace tarsel::plainui

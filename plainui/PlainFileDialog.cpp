#include "plainui/PlainFileDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace tarsel::plainui {
namespace {

// `start` when it is an absolute path that exists or lies in a folder that
// does; else the user's documents, or the home folder without them. Never
// the working directory, where an empty or relative start would open.
QString startFolder(const QString& start) {
  const QFileInfo info(start);
  if (!start.isEmpty() && info.isAbsolute() && (info.exists() || info.absoluteDir().exists()))
    return start;
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

QString PlainFileDialog::choose(PlainFileDialog* made) {
  const QPointer<PlainFileDialog> dialog = made;
  const int answer = dialog->exec();
  if (!dialog)
    return {};
  const QStringList files = dialog->selectedFiles();
  delete dialog.data();
  return answer == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString();
}

PlainFileDialog::PlainFileDialog(QWidget* parent, const QString& folder, const QString& filter)
    : QFileDialog(parent, QString(), startFolder(folder), filter) {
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

/*
 * Both dialogs start in the folder read from the persistent params and let the user choose a path.
 * They hand the path to the storage as an 8-bit local name. Only after the storage call returns do
 * they save the chosen file's folder back, so a write or read that throws leaves the remembered
 * folder as it was.
 */
#include "app/ui/CaptureProfileDialogs.h"

#include "app/core/CaptureProfileStorage.h"
#include "app/core/StringIds.h"
#include "app/settings/SettingsAccess.h"
#include "app/ui/ResText.h"
#include "plainui/PlainSaveDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <string>

namespace tarsel::ui {

namespace {

constexpr DWORD kPathBuffer = 260;

// The folder last used for profiles; none: the file dialog's own start.
QString lastFolder(ITarselSettings* settings) {
  const auto params = tarsel::settings::OpenPersistentParams(settings, true);
  if (!params)
    return {};
  char buffer[kPathBuffer] = {};
  DWORD size = sizeof buffer;
  // No params or any nonzero result leaves the starting folder to the dialog.
  if (params->GetLastUsedCaptureSettingsProfilePath(buffer, &size) != 0)
    return {};
  // Forces a terminator even when the settings filled the buffer to its end.
  buffer[kPathBuffer - 1] = '\0';
  return QFile::decodeName(buffer);
}

void rememberFolder(ITarselSettings* settings, const QString& chosen) {
  const auto params = tarsel::settings::OpenPersistentParams(settings, false);
  if (!params)
    return;
  // The folder is stored with a trailing slash, e.g. "/home/u/p.cpff" gives "/home/u/".
  const QByteArray folder = QFile::encodeName(QFileInfo(chosen).absolutePath() + QLatin1Char('/'));
  params->SetLastUsedCaptureSettingsProfilePath(folder.constData());
}

QString profileFilter() {
  return QStringLiteral("%1 files (*.cpff)").arg(ResText(tarsel::core::ids::IDS_CAPTURE_PROFILE_FILES));
}

} // namespace

bool SaveCaptureProfileFile(const CCaptureProfileStorage& storage, QWidget* owner,
                            ITarselSettings* settings) {
  auto* dialog = new plainui::PlainSaveDialog(owner, lastFolder(settings));
  dialog->setWindowTitle(QObject::tr("Save Capture Settings"));
  dialog->setNameFilter(profileFilter());
  dialog->setDefaultSuffix(QStringLiteral("cpff"));
  // An empty path means cancelled: nothing is written and no folder is remembered.
  const QString chosen = plainui::PlainFileDialog::choose(dialog);
  if (chosen.isEmpty())
    return false;
  storage.WriteFile(QFile::encodeName(chosen).constData());
  rememberFolder(settings, chosen);
  return true;
}

bool OpenCaptureProfileFile(CCaptureProfileStorage& storage, QWidget* owner, ITarselSettings* settings) {
  const QString chosen = plainui::PlainFileDialog::chooseFile(owner, QObject::tr("Load Capture Settings"),
                                                              lastFolder(settings), profileFilter());
  if (chosen.isEmpty())
    return false;
  storage.ReadFileAt(QFile::encodeName(chosen).toStdString());
  rememberFolder(settings, chosen);
  return true;
}

} // namespace tarsel::ui

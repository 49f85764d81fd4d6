/*
 * Saves one picture for the file saver and answers the host's error prompts. A picture is saved
 * either directly into a folder built from the save information and settings, or through a save
 * dialog. For numbered names, DirectSave probes later counter values until CreatePictureFile finds
 * a free one. Both save paths record the folder in ISaveInfo for the next save. ProcessError sets
 * the overwrite-once flag, which DirectSave takes.
 */
#include "savers/file/FileSaver.h"

#include "env/BrantelTakeError.h"
#include "env/CamStorageDir.h"
#include "env/FileSystem.h"
#include "env/FormatStdString.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ISaveInfo.h"
#include "hostapi/TarselSaverPlugin.h"
#include "plainui/PlainMessageBox.h"
#include "plainui/PlainSaveDialog.h"
#include "platform/Win32Error.h"
#include "savers/common/SaverNaming.h"
#include "savers/common/UiThread.h"
#include "savers/file/FileSaverSettings.h"
#include "savers/file/FileSaverTexts.h"
#include "savers/file/PictureFile.h"
#include "savers/file/PostProcessCommand.h"
#include "savers/file/SaveStartFolder.h"

#include <QFile>
#include <QMessageBox>

namespace tarsel::filesaver {

using namespace tarsel::savers;

namespace {

constexpr std::int32_t kNameBuffer = 260;

std::string textOf(const char* text) {
  return text ? std::string(text) : std::string();
}

// Returns the folder with its trailing slash: "/a/b/c.jpg" gives "/a/b/", and a bare name gives
// "".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

QString qtText(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void DirectSave(ISaveInfo& info, IPictureFromCamera& picture, ITarselSettings* settings) {
  const FileSaverSettings values = FileSaverSettings::Load(settings);
  // The base folder is chosen in this order: the save information's target, then the stored root,
  // then the camera data folder.
  std::string base = textOf(info.GetTargetFolder());
  if (base.empty())
    base = values.rootDir;
  if (base.empty())
    base = CCamDataDir().GetPath();
  base = AbsolutePath(base);
  AddTrailingBackslash(base);

  std::string folder = base + SubFolderName(info);
  // A folder that cannot be made shows as the failure to create the file.
  MultiCreateDir(folder.c_str());
  AddTrailingBackslash(folder);

  const std::string path = folder + DirectSaveName(info, picture);
  const std::uint32_t counter = info.GetCounter();
  // IsNumberedDirectSave restores the counter, and counter keeps the starting value for the probes
  // and for the rollback below.
  const bool numbered = IsNumberedDirectSave(info, picture);

  std::string saved = path;
  // TakeOverwriteOnce is called first on every save; when it answers true, the file is written
  // over whatever exists.
  if (info.TakeOverwriteOnce() || (!numbered && !values.doNotOverwrite)) {
    WritePictureFile(path, picture);
  } else if (!numbered) {
    // A fixed name with overwriting off is offered no alternative names and gets a single attempt.
    saved = CreatePictureFile(path, picture, {}, 1);
  } else {
    // A file of that number stays, whichever session saved it: the picture
    // takes the next free number, and the counter follows.
    try {
      saved = CreatePictureFile(
          path, picture,
          [&](unsigned index) {
            // Index 1 is the number after counter; past the counter's last value, the empty name
            // is returned without the folder.
            const std::string name = DirectSaveNameAfter(info, picture, counter, index);
            return name.empty() ? name : folder + name;
          },
          kMaxNumbersTried);
    } catch (...) {
      // Any failure puts the counter back, so a failed probe leaves it as it was.
      info.SetCounter(counter);
      throw;
    }
  }

  // The command gets the path actually written, which differs from path when a later number was
  // taken.
  if (!values.externalCommand.empty())
    RunPostProcessCommand(values.externalCommand, saved, values.waitForProcessing);
  // Stores base rather than the sub-folder, so the next save rebuilds the same sub-folder under
  // it.
  info.SetTargetFolder(base.c_str());
}

int InteractiveSave(QWidget* owner, ISaveInfo& info, IPictureFromCamera& picture, ITarselSettings* settings) {
  const std::string proposed = ProposedName(info, picture);
  const std::string target = textOf(info.GetTargetFolder());
  const FileSaverSettings values = FileSaverSettings::Load(settings);
  const std::string start = SaveStartFolder({target, values.lastUsedSavePicDir}, values);
  const QString extension = QString::fromLatin1(textOf(picture.GetExtension()).c_str());

  auto* dialog = new plainui::PlainSaveDialog(owner, qtText(start));
  // For example, type "JPEG" and extension ".jpg" give the filter "JPEG files (*.jpg)" and the
  // default suffix "jpg".
  dialog->setNameFilter(QStringLiteral("%1 files (*%2)")
                            .arg(QString::fromLatin1(textOf(picture.GetTypeName()).c_str()), extension));
  if (extension.startsWith(QLatin1Char('.')))
    dialog->setDefaultSuffix(extension.mid(1));
  dialog->selectFile(qtText(proposed));
  const QString chosen = plainui::PlainFileDialog::choose(dialog);
  if (chosen.isEmpty())
    return kSaverCancelled;

  const std::string path = QFile::encodeName(chosen).toStdString();
  WritePictureFile(path, picture);
  picture.SetFileName(path.c_str());
  // Only the part after the last slash feeds the naming; with no slash, rfind's npos + 1 wraps to
  // 0 and the whole path is used.
  SetNamingFromFileName(info, path.substr(path.rfind('/') + 1));

  const std::string folder = folderOf(path);
  // The folder is stored only when it differs from the target, which saves a settings write on the
  // usual repeat save.
  if (folder != target) {
    info.SetTargetFolder(folder.c_str());
    StoreString(settings, kLastUsedSavePicDir, folder);
  }
  return 0;
}

int ProcessError(QWidget* owner, ISaveInfo& info, const _brantel_take_error& error) {
  if (error.Error() == 0)
    return 0;
  // Without UI, the picture is skipped rather than asking.
  if (!info.GetUiAllowed())
    return kSaverSkipPicture;

  std::string text;
  if (error.Error() == static_cast<HRESULT>(ERROR_ALREADY_EXISTS))
    FormatStdString(text, String(IDS_FILE_EXISTS), error.Explanation());
  else
    FormatStdString(text, String(IDS_SAVE_FAILED), error.ErrorMessage(), static_cast<unsigned>(error.Error()),
                    error.Explanation());

  int answer = QMessageBox::Cancel;
  const auto ask = [&] {
    answer =
        plainui::PlainMessageBox::ask(owner, QMessageBox::Question, QString::fromLatin1(String(IDS_CAPTION)),
                                      qtText(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  };
  // The box needs the user-interface thread; if it cannot run there, the picture is skipped.
  if (!RunOnUserInterfaceThread(ask))
    return kSaverSkipPicture;

  switch (answer) {
  case QMessageBox::Yes:
    info.SetOverwriteOnce();
    return 0;
  case QMessageBox::No:
    return kSaverSkipPicture;
  default:
    // Cancel and any other answer, such as closing the box, cancel the save.
    return kSaverCancelled;
  }
}

std::string LocationText(ITarselSettings* settings) {
  std::string location = FileSaverSettings::Load(settings).rootDir;
  if (location.empty())
    location = CCamDataDir().GetPath();
  return location.substr(0, kNameBuffer - 1);
}

} // namespace tarsel::filesaver

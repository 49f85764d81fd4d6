/*
 * Copies every picture a camera holds into one folder and can erase each copied picture from the
 * camera. Each camera operation (count, describe, download, erase) goes through Queue onto the
 * dialog's jobs object, and its completion runs the next step on the dialog's thread. The chain is
 * Start, OnCounted, NextPicture, OnDescribed, Download, OnDownloaded, OnErased and Advance, then
 * back to NextPicture until Finish. m_number is the camera's number of the current picture, while
 * m_handled counts finished pictures against m_count. OK starts a run and, during it, stops it; a
 * stop takes effect when the next picture would begin.
 */
#include "app/cameras/dialogs/DownloadAllPicturesDlg.h"

#include "app/cameras/dialogs/CameraDialogButtons.h"
#include "app/cameras/dialogs/CameraDialogJobs.h"
#include "app/cameras/dialogs/DownloadedPictureFile.h"
#include "app/core/StringIds.h"
#include "app/host/CameraWindow.h"
#include "app/settings/SettingsAccess.h"
#include "app/ui/DialogControls.h"
#include "app/ui/MessageQuestion.h"
#include "app/ui/ResText.h"
#include "app/ui/SavePicsFileExis.h"
#include "app/ui/UiGuard.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/FileSystem.h"
#include "hostapi/ITarselPersistentParams.h"
#include "plainui/PlainSaveDialog.h"
#include "platform/Win32Error.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cerrno>

namespace tarsel::dialogs {

namespace {

namespace ids = tarsel::core::ids;
using tarsel::ui::NamedControl;
using tarsel::ui::ResText;

constexpr const char* kHelpTopic = "05g_downloading_all_pictures.htm";
// Size of the buffer the stored last download folder is read into.
constexpr DWORD kPathBuffer = 260;

HWND HandleOf(QWidget* widget) {
  return static_cast<HWND>(widget);
}

// Falls back to the user's documents folder when the settings cannot be opened, the read returns
// nonzero, or the stored folder is empty.
QString LastFolder(ITarselSettings* settings) {
  if (const auto params = tarsel::settings::OpenPersistentParams(settings, true)) {
    char buffer[kPathBuffer] = {};
    // In: the buffer's size; the call may change it.
    DWORD size = sizeof buffer;
    if (params->GetLastDownloadDir(buffer, &size) == 0) {
      // Terminates the string even if the stored value filled the whole buffer.
      buffer[kPathBuffer - 1] = '\0';
      if (buffer[0])
        return QFile::decodeName(buffer);
    }
  }
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// Nothing is stored when the settings cannot be opened.
void RememberFolder(ITarselSettings* settings, const std::string& folder) {
  if (const auto params = tarsel::settings::OpenPersistentParams(settings, false))
    params->SetLastDownloadDir(folder.c_str());
}

// The save dialog's filter for a name's extension: "JPEG files (*.JPG)".
QString FilterFor(const std::string& name) {
  // Example: "IMG_0001.jpg" gives the extension ".jpg", uppercase ".JPG", type "JPEG", so the
  // filter is "JPEG files (*.JPG *.jpg)". "A.CRW" gives "CRW files (*.CRW *.crw)". A name without
  // a dot gives no filter.
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos)
    return {};
  const QString extension = QString::fromStdString(name.substr(dot));
  const QString upper = extension.toUpper();
  const QString type = upper == QLatin1String(".TIF")   ? QStringLiteral("TIFF")
                       : upper == QLatin1String(".JPG") ? QStringLiteral("JPEG")
                                                        : extension.mid(1);
  // The file system tells cases apart: both spellings of the extension.
  return QStringLiteral("%1 files (*%2 *%3)").arg(type, extension.toUpper(), extension.toLower());
}

} // namespace

// OK stays disabled until OnOpened has the camera's picture count; the count itself runs on the
// worker.
CDownloadAllPicturesDlg::CDownloadAllPicturesDlg(std::shared_ptr<IDownloadPicturesSource> source,
                                                 ICameraWindow* window, QWidget* parent)
    : QDialog(parent), m_source(std::move(source)), m_window(window),
      m_jobs(new CCameraDialogJobs(window, this)) {
  setWindowTitle(ResText(ids::IDS_DOWNLOAD_ALL_PICTURES) + QStringLiteral(" - ") +
                 QString::fromStdString(m_source->CameraName()));
  m_folderEdit = NamedControl(new QLineEdit(LastFolder(m_source->Settings()), this), IDC_FOLDER);
  m_folderLabel = NamedControl(new QLabel(QStringLiteral("Fol&der where all pictures will be saved:"), this),
                               IDC_FOLDER_LABEL);
  m_folderLabel->setBuddy(m_folderEdit);
  m_browse = NamedControl(new QPushButton(QStringLiteral("..."), this), IDC_BROWSE);
  m_delete =
      NamedControl(new QCheckBox(QStringLiteral("Delete downloaded pictures from camera"), this), IDC_DELETE);
  m_progress = NamedControl(new QProgressBar(this), IDC_PROGRESS);
  m_progress->setRange(0, 1);
  m_progress->setValue(0);
  m_status = NamedControl(tarsel::ui::PlainLabel(QString(), this), IDC_STATUS);
  m_status->setAlignment(Qt::AlignCenter);

  const CameraDialogButtons buttons =
      AddCameraDialogButtons(this, QStringLiteral("Help"), tarsel::ui::IDC_HELP, kHelpTopic);
  m_ok = buttons.ok;
  tarsel::ui::ConnectGuarded(m_browse, &QPushButton::clicked, this, [this] { Browse(); });

  auto* grid = new QGridLayout;
  grid->addWidget(m_folderLabel, 0, 0, 1, 2);
  grid->addWidget(m_folderEdit, 1, 0);
  grid->addWidget(m_browse, 1, 1);
  grid->addWidget(m_delete, 2, 0, 1, 2);
  grid->addWidget(m_progress, 3, 0, 1, 2);
  grid->addWidget(m_status, 4, 0, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons.row);
  // The title names the camera: the window is wide enough to show it whole.
  tarsel::ui::FitWindowTitle(this);

  // Nothing starts before the camera told how many pictures it holds.
  m_ok->setEnabled(false);
  // The worker writes the count and the completion reads it, so both lambdas share it through this
  // pointer.
  auto count = std::make_shared<std::int32_t>(0);
  if (!Queue([source = m_source, count] { *count = source->CountPictures(); },
             [this, count](HRESULT code) { OnOpened(code, *count); })) {
    // When queuing is refused, OnOpened is posted rather than called, so it runs once construction
    // has returned; it then reports ERROR_NOT_READY and rejects, the same as a failed count.
    QMetaObject::invokeMethod(
        this, [this] { OnOpened(static_cast<HRESULT>(ERROR_NOT_READY), 0); }, Qt::QueuedConnection);
  }
}

// A run ends only through Finish, which gives the window its takes back; a
// dialog destroyed during a run goes with its camera window.
CDownloadAllPicturesDlg::~CDownloadAllPicturesDlg() = default;

// Returns false when the jobs object refused the work. An exception thrown by a completion ends
// the run: a _brantel_take_error with its own code, anything else with E_UNEXPECTED.
bool CDownloadAllPicturesDlg::Queue(std::function<void()> work, std::function<void(HRESULT)> done) {
  // Whatever fails on the way ends the run, so it never waits for nothing.
  return m_jobs->Run(std::move(work), [this, done = std::move(done)](HRESULT code) {
    try {
      done(code);
    } catch (const _brantel_take_error& error) {
      Finish(error.Error());
    } catch (...) {
      Finish(E_UNEXPECTED);
    }
  });
}

// A failed count is reported and closes the dialog. A camera without pictures gets an information
// box and also closes it.
void CDownloadAllPicturesDlg::OnOpened(HRESULT code, std::int32_t count) {
  if (code != 0) {
    ReportError(code, HandleOf(this));
    QDialog::reject();
    return;
  }
  if (count <= 0) {
    tarsel::ui::AskUser(this, ids::IDS_NO_PICTURES_IN_CAMERA, tarsel::ui::Buttons::Ok,
                        tarsel::ui::Icon::Information);
    QDialog::reject();
    return;
  }
  m_count = count;
  m_ok->setEnabled(true);
}

void CDownloadAllPicturesDlg::accept() {
  // OK is disabled before the count arrives and after a stop request, so Enter does nothing then.
  if (!m_ok->isEnabled())
    return;
  if (m_running)
    RequestStop();
  else
    Start();
}

void CDownloadAllPicturesDlg::reject() {
  // During a run Cancel, Escape and the close box stop it; the dialog stays.
  if (m_running)
    RequestStop();
  else
    QDialog::reject();
}

void CDownloadAllPicturesDlg::Start() {
  QString folder = m_folderEdit->text();
  // Drops one trailing separator but keeps a lone "/" or "\". Example: "C:/Pics/" becomes
  // "C:/Pics".
  if (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
    folder.chop(1);
  m_folderEdit->setText(folder);
  if (folder.isEmpty()) {
    m_folderEdit->setFocus();
    return;
  }
  const QByteArray path = QFile::encodeName(folder);
  // A missing folder is created only after the user agrees. A creation failure is reported with
  // errno's Win32 code, and the dialog stays idle.
  if (!IsDirExist(path.constData())) {
    if (tarsel::ui::AskUser(this, ids::IDS_CREATE_TARGET_FOLDER, tarsel::ui::Buttons::OkCancel,
                            tarsel::ui::Icon::Question) != tarsel::ui::IDOK) {
      m_folderEdit->setFocus();
      return;
    }
    if (!MultiCreateDir(path.constData())) {
      const HRESULT code = static_cast<HRESULT>(Win32FromErrno(errno));
      const QByteArray text = ResText(ids::IDS_CANNOT_CREATE_FOLDER).toUtf8();
      ReportError(_brantel_take_error(code, text.constData()), HandleOf(this));
      return;
    }
  }
  // Run state is reset before anything is queued, so completions of this run never see the last
  // run's counters.
  m_folder = path.toStdString();
  m_running = true;
  m_stopRequested = false;
  m_copied = 0;
  m_handled = 0;
  m_progress->setValue(0);
  // The same button now stops the run (accept calls RequestStop while m_running).
  m_ok->setText(ResText(ids::IDS_STOP));
  EnableControls(false);
  m_status->clear();
  // The folder is remembered as soon as a run starts, even if it later fails.
  RememberFolder(m_source->Settings(), m_folder);
  if (m_window)
    m_window->SetDownloading(true);
  // Counted afresh: a stopped run may have erased pictures.
  auto count = std::make_shared<std::int32_t>(0);
  if (!Queue([source = m_source, count] { *count = source->CountPictures(); },
             [this, count](HRESULT code) { OnCounted(code, *count); }))
    Finish(static_cast<HRESULT>(ERROR_NOT_READY));
}

void CDownloadAllPicturesDlg::RequestStop() {
  // NextPicture checks this flag, so no new picture is begun. Finish enables OK again.
  m_stopRequested = true;
  // The current picture finishes first; then the run ends and OK is "Start".
  m_ok->setEnabled(false);
}

void CDownloadAllPicturesDlg::OnCounted(HRESULT code, std::int32_t count) {
  if (code != 0) {
    Finish(code);
    return;
  }
  // m_number restarts at 1; the camera's pictures are taken as numbered from 1.
  m_count = count;
  m_number = 1;
  m_handled = 0;
  m_applyToAll = false;
  m_lastChoice = Choice::Overwrite;
  // The range is at least 0..1, so a zero count still gives the bar a proper range.
  m_progress->setRange(0, std::max(count, 1));
  m_progress->setValue(0);
  NextPicture();
}

void CDownloadAllPicturesDlg::NextPicture() {
  // Example: with m_count 3, pictures are begun at m_handled 0, 1 and 2; at 3 the run finishes.
  if (m_stopRequested || m_handled >= m_count) {
    Finish();
    return;
  }
  m_progress->setValue(m_handled);
  auto picture = std::make_shared<StoredPicture>();
  const std::int32_t number = m_number;
  if (!Queue([source = m_source, picture, number] { *picture = source->Describe(number); },
             [this, picture](HRESULT code) { OnDescribed(code, *picture); }))
    Finish(static_cast<HRESULT>(ERROR_NOT_READY));
}

void CDownloadAllPicturesDlg::OnDescribed(HRESULT code, const StoredPicture& picture) {
  if (code != 0) {
    Finish(code);
    return;
  }
  // The camera's name is made usable as a file name before it is joined to the folder.
  const std::string name = SafePictureFileName(picture.fileName);
  m_status->setText(QString::fromStdString(name));
  const std::string path = m_folder + "/" + name;
  if (!IsFileExist(path.c_str())) {
    Download(path, picture.isProtected);
    return;
  }
  // With "apply to all", a remembered Overwrite or Skip is used without asking. Save As always
  // asks again, because each picture needs its own name.
  if (m_applyToAll && m_lastChoice != Choice::SaveAs) {
    if (m_lastChoice == Choice::Overwrite)
      Download(path, picture.isProtected);
    else
      Advance(false);
    return;
  }
  SavePicsFileExis question(QString::fromStdString(name), this);
  const int answer = question.ShowModal();
  // The "apply to all" answer is taken from every reply, so unticking it makes the next existing
  // file ask again.
  m_applyToAll = question.IsApplyToAll();
  switch (answer) {
  case SavePicsFileExis::IDC_OVERWRITE:
    m_lastChoice = Choice::Overwrite;
    Download(path, picture.isProtected);
    return;
  case SavePicsFileExis::IDC_SKIP:
    m_lastChoice = Choice::Skip;
    Advance(false);
    return;
  case SavePicsFileExis::IDC_SAVE_AS: {
    m_lastChoice = Choice::SaveAs;
    std::string chosen;
    if (!AskSaveAs(name, &chosen)) {
      Advance(false);
      return;
    }
    // Shows only the chosen file's name. When there is no '/', find_last_of gives npos, npos + 1
    // wraps to 0, and the whole path is shown.
    m_status->setText(QString::fromStdString(chosen.substr(chosen.find_last_of('/') + 1)));
    Download(chosen, picture.isProtected);
    return;
  }
  // Any other answer, such as closing the question, stops the run without an error.
  default:
    m_stopRequested = true;
    Finish();
    return;
  }
}

// An empty result, as from cancelling the save dialog, returns false; the caller then skips the
// picture.
bool CDownloadAllPicturesDlg::AskSaveAs(const std::string& name, std::string* path) {
  auto* dialog = new plainui::PlainSaveDialog(this, QString::fromStdString(m_folder), FilterFor(name));
  dialog->selectFile(QString::fromStdString(name));
  *path = QFile::encodeName(plainui::PlainFileDialog::choose(dialog)).toStdString();
  return !path->empty();
}

void CDownloadAllPicturesDlg::Download(const std::string& path, bool isProtected) {
  auto picture = std::make_shared<CRefPtr<IPictureFromCamera>>();
  const std::int32_t number = m_number;
  if (!Queue([source = m_source, picture, number] { *picture = source->Download(number); },
             [this, picture, path, isProtected](HRESULT code) {
               OnDownloaded(code, picture->get(), path, isProtected);
             }))
    Finish(static_cast<HRESULT>(ERROR_NOT_READY), path);
}

void CDownloadAllPicturesDlg::OnDownloaded(HRESULT code, IPictureFromCamera* picture, const std::string& path,
                                           bool isProtected) {
  // -1 clears the camera window's loading percentage once the download has ended, whether it
  // succeeded or not.
  if (m_window)
    m_window->ShowLoadingPercent(-1);
  // A success without a picture is treated as invalid data.
  if (code == 0 && !picture)
    code = static_cast<HRESULT>(ERROR_INVALID_DATA);
  if (code != 0) {
    Finish(code, path);
    return;
  }
  const std::shared_ptr<const IPictureFromCamera::Bytes> bytes = picture->GetDataSnapshot();
  try {
    // The file gets the picture's taken time. A write failure ends the run and names the path.
    WritePictureFile(path, bytes ? bytes->data() : nullptr, bytes ? bytes->size() : 0,
                     PictureTakenTime(*picture));
  } catch (const _brantel_take_error& error) {
    Finish(error.Error(), path);
    return;
  }
  // A picture counts as copied once written, even if the erase that follows fails.
  ++m_copied;
  if (!m_delete->isChecked()) {
    Advance(false);
    return;
  }
  bool unprotect = false;
  if (isProtected) {
    // m_unprotectAnswer: below 0 means not asked yet. The user is asked once, and the answer holds
    // for every later protected picture.
    if (m_unprotectAnswer < 0) {
      m_unprotectAnswer = tarsel::ui::AskUser(this, ids::IDS_PROTECTED_PICTURES, tarsel::ui::Buttons::YesNo,
                                              tarsel::ui::Icon::Question) == tarsel::ui::IDYES
                              ? 1
                              : 0;
    }
    // A protected picture the user chose to keep stays on the camera but still counts as handled.
    if (m_unprotectAnswer == 0) {
      Advance(false);
      return;
    }
    unprotect = true;
  }
  const std::int32_t number = m_number;
  // Whether to unprotect is captured here, so the worker erases with the user's answer.
  if (!Queue([source = m_source, number, unprotect] { source->Erase(number, unprotect); },
             [this, path](HRESULT erased) { OnErased(erased, path); }))
    Finish(static_cast<HRESULT>(ERROR_NOT_READY), path);
}

void CDownloadAllPicturesDlg::OnErased(HRESULT code, const std::string& path) {
  if (code != 0) {
    Finish(code, path);
    return;
  }
  Advance(true);
}

// After an erase m_number stays the same, so the same number is described next. Example: three
// pictures that are all erased are fetched as number 1 each time while m_handled goes 1, 2, 3.
void CDownloadAllPicturesDlg::Advance(bool erased) {
  if (!erased)
    ++m_number;
  ++m_handled;
  NextPicture();
}

// Every way out of a run ends here. It gives the window its downloading state back, turns OK into
// an enabled Start, and shows, for example, "2 of 5 pictures copied."
void CDownloadAllPicturesDlg::Finish(HRESULT error, const std::string& path) {
  if (m_window)
    m_window->SetDownloading(false);
  m_running = false;
  m_ok->setText(ResText(ids::IDS_START));
  m_ok->setEnabled(true);
  EnableControls(true);
  // The bar stays where the run ended: full when every picture was handled
  // (a run that failed, if only at counting, is never full).
  m_progress->setValue(error == 0 && m_handled >= m_count ? m_progress->maximum() : m_handled);
  m_status->setText(QStringLiteral("%1 of %2 pictures copied.").arg(m_copied).arg(m_count));
  if (error != 0)
    ReportError(_brantel_take_error(error, path.empty() ? nullptr : path.c_str()), HandleOf(this));
}

void CDownloadAllPicturesDlg::Browse() {
  const QString chosen = plainui::PlainFileDialog::chooseFolder(this, ResText(ids::IDS_SELECT_SAVE_FOLDER),
                                                                m_folderEdit->text());
  // A cancelled folder choice leaves the typed folder as it is.
  if (!chosen.isEmpty())
    m_folderEdit->setText(chosen);
}

void CDownloadAllPicturesDlg::EnableControls(bool enable) {
  // These controls are locked during a run; the delete box is read again after each download, so
  // changing it mid-run would change what happens to later pictures.
  for (QWidget* control : {static_cast<QWidget*>(m_folderLabel), static_cast<QWidget*>(m_folderEdit),
                           static_cast<QWidget*>(m_browse), static_cast<QWidget*>(m_delete)})
    control->setEnabled(enable);
}

} // namespace tarsel::dialogs

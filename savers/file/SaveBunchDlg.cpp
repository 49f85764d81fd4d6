/*
 * Asks for a folder and a name base, then saves a whole series of pictures as base + number +
 * extension. The constructor prefills the base from the save information's prefix and counter, and
 * the folder from the remembered one. accept runs SaveSeries, which closes the dialog only when it
 * finishes; any error is reported with the dialog left open. After writing, SaveSeries feeds the
 * base back into ISaveInfo's naming and remembers the folder.
 */
#include "savers/file/SaveBunchDlg.h"

#include "env/ErrorReport.h"
#include "env/FileSystem.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ISaveInfo.h"
#include "hostapi/ITarselSettings.h"
#include "plainui/PlainMessageBox.h"
#include "platform/SafeFileName.h"
#include "platform/Win32Error.h"
#include "savers/common/SaverNaming.h"
#include "savers/file/FileSaverSettings.h"
#include "savers/file/FileSaverTexts.h"
#include "savers/file/FolderBrowser.h"
#include "savers/file/PictureFile.h"
#include "savers/file/SaveStartFolder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace tarsel::filesaver;
using namespace tarsel::savers;

namespace {

constexpr int kMaxText = 260;

// The wait cursor while the series is written, restored on every path.
class BusyCursor {
public:
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

std::string textOf(const char* text) {
  return text ? std::string(text) : std::string();
}

} // namespace

CSaveBunchDlg::CSaveBunchDlg(QWidget* parent, ISaveInfo& info, IPictureFromCamera** pictures,
                             std::int32_t count, ITarselSettings* settings)
    : QDialog(parent), m_settings(settings), m_info(info), m_pictures(pictures), m_count(count),
      m_folder(new QLineEdit(this)), m_base(new QLineEdit(this)) {
  setWindowTitle(tr("Save Whole Series"));
  m_folder->setMaxLength(kMaxText - 1);
  m_base->setMaxLength(kMaxText - 1);
  auto* folderLabel = new QLabel(tr("Fol&der where all pictures will be saved:"), this);
  folderLabel->setBuddy(m_folder);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  auto* namesLabel = new QLabel(tr("&File names will be constructed as follows:"), this);
  namesLabel->setBuddy(m_base);
  auto* suffix = new QLineEdit(QStringLiteral("N.EXT"), this);
  suffix->setReadOnly(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

  auto* layout = new QGridLayout(this);
  layout->addWidget(folderLabel, 0, 0, 1, 3);
  layout->addWidget(m_folder, 1, 0, 1, 2);
  layout->addWidget(browse, 1, 2);
  layout->addWidget(namesLabel, 2, 0, 1, 3);
  layout->addWidget(m_base, 3, 0);
  layout->addWidget(suffix, 3, 1);
  layout->addWidget(new QLabel(tr("N is the number within Series"), this), 4, 0, 1, 3);
  layout->addWidget(new QLabel(tr("EXT is the proper extension"), this), 5, 0, 1, 3);
  layout->addWidget(buttons, 6, 0, 1, 3);

  m_base->setText(QString::fromLocal8Bit(
      SeriesBase(textOf(m_info.GetFilePrefix()), m_info.GetCounter(), m_info.GetNumDigits()).c_str()));
  FileSaverSettings values;
  try {
    values = FileSaverSettings::Load(settings);
  } catch (...) {
    // No remembered folder: the dialog starts in the user's Pictures folder.
  }
  m_folder->setText(QString::fromLocal8Bit(SaveStartFolder({values.lastUsedSavePicDir}, values).c_str()));

  connect(buttons, &QDialogButtonBox::accepted, this, &CSaveBunchDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CSaveBunchDlg::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    try {
      m_folder->setText(BrowseForFolder(this, m_folder->text()));
    } catch (...) {
      // Errors from the folder dialog are reported as E_UNEXPECTED and leave the field as it was.
      ReportError(E_UNEXPECTED, this);
    }
  });
}

void CSaveBunchDlg::accept() {
  try {
    // SaveSeries calls QDialog::accept itself, so any throw keeps the dialog open for another try.
    SaveSeries();
  } catch (const _brantel_take_error& error) {
    ReportError(error, this);
  } catch (...) {
    ReportError(E_UNEXPECTED, this);
  }
}

void CSaveBunchDlg::SaveSeries() {
  // Held for the whole save, so every exit, including a throw, restores the cursor.
  BusyCursor busy;
  // Folder and base are cut to 259 bytes after encoding, to match the field limit.
  std::string folder = QFile::encodeName(m_folder->text()).left(kMaxText - 1).toStdString();
  // The base names files in the chosen folder only.
  const std::string base =
      tarsel::platform::safeFileName(m_base->text().toLocal8Bit().left(kMaxText - 1).toStdString());

  // An empty field would save into the program's working directory.
  if (folder.empty()) {
    m_folder->setFocus();
    ThrowError(static_cast<HRESULT>(ERROR_PATH_NOT_FOUND));
  }
  if (!IsDirExist(folder.c_str())) {
    // The wait cursor is lifted for the question and pushed back afterwards, keeping the override
    // stack balanced for busy's destructor.
    QApplication::restoreOverrideCursor();
    const int answer = tarsel::plainui::PlainMessageBox::ask(
        this, QMessageBox::Question, QString::fromLatin1(String(IDS_CAPTION)),
        QString::fromLatin1(String(IDS_CREATE_TARGET_FOLDER)), QMessageBox::Ok | QMessageBox::Cancel);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (answer != QMessageBox::Ok) {
      m_folder->setFocus();
      // Declining returns without closing the dialog and puts focus back on the folder.
      return;
    }
    if (!MultiCreateDir(folder.c_str()))
      ThrowError(static_cast<HRESULT>(GetLastError()), folder.c_str());
  }

  std::string directory = folder;
  AddTrailingBackslash(directory);
  const auto count = static_cast<std::size_t>(m_count);
  for (std::size_t i = 0; i < count; ++i) {
    IPictureFromCamera* picture = m_pictures[i];
    // A null entry is skipped but still uses its number, so the numbers match the pictures'
    // positions.
    if (!picture)
      continue;
    // For example, base "IMG012_", a series of 3 and ".jpg" give "IMG012_1.jpg", while a series of
    // 12 gives "IMG012_01.jpg".
    const std::string path = directory + tarsel::platform::safeFileName(base + SeriesNumber(i, count) +
                                                                        textOf(picture->GetExtension()));
    WritePictureFile(path, *picture);
  }

  // The trailing underscore is dropped so the counter digits end the stem; "IMG012" with 3 digits
  // sets prefix "IMG" and counter 13.
  SetNamingFromFileName(m_info, base.ends_with('_') ? base.substr(0, base.size() - 1) : base);
  // The folder is stored only when it differs from the target.
  if (folder != textOf(m_info.GetTargetFolder())) {
    m_info.SetTargetFolder(folder.c_str());
    StoreString(m_settings.get(), kLastUsedSavePicDir, folder);
  }
  // Closes the dialog only after every picture was written and the naming updated.
  QDialog::accept();
}

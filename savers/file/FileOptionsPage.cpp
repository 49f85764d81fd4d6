/*
 * Builds the file saver's options page and moves its values between the widgets and the saver's
 * stored settings. The constructor lays out the fields, fills them through Load, and connects
 * every edit, click and folder choice to the changed signal. ApplyValues checks the command line
 * and the root folder before writing anything, and offers to create a missing root. It then writes
 * all four settings and emits cancelToClose. m_defaultFolder holds the folder Load showed in place
 * of an unstored root, so ApplyValues can tell it apart from a folder the user typed.
 */
#include "savers/file/FileOptionsPage.h"

#include "env/FileSystem.h"
#include "hostapi/ISaverSettings.h"
#include "plainui/PlainMessageBox.h"
#include "platform/Win32Error.h"
#include "savers/common/ReportFailures.h"
#include "savers/file/FileSaver.h"
#include "savers/file/FileSaverSettings.h"
#include "savers/file/FileSaverTexts.h"
#include "savers/file/FolderBrowser.h"
#include "savers/file/PostProcessCommand.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace tarsel::filesaver;
using tarsel::savers::ReportFailures;

namespace {

// This is the field limit in characters; encoded values are cut again to 259 bytes, because an
// encoding can need more bytes than characters.
constexpr int kMaxText = 260;

QString caption() {
  return QString::fromLatin1(String(IDS_CAPTION));
}

} // namespace

CPropPage::CPropPage(ITarselSettings* settings, IPropSheetCallback* sheet)
    : SaverPropPage(sheet, "File Options", "07d_file_options_tab.htm"), m_settings(settings),
      m_rootFolder(new QLineEdit(this)),
      m_doNotOverwrite(new QCheckBox(tr("&Do not overwrite files (just skip pictures)"), this)),
      m_commandLine(new QLineEdit(this)),
      m_waitForEnd(new QCheckBox(tr("&Wait for processing to finish before taking more pictures"), this)) {
  auto* rootLabel = new QLabel(tr("&Root Folder:"), this);
  // The buddy lets the label's & shortcut move focus to the field.
  rootLabel->setBuddy(m_rootFolder);
  m_rootFolder->setMaxLength(kMaxText - 1);
  auto* browse = new QPushButton(QStringLiteral("..."), this);
  auto* rootRow = new QHBoxLayout;
  rootRow->addWidget(m_rootFolder, 1);
  rootRow->addWidget(browse);

  auto* group = new QGroupBox(tr("Processing of pictures"), this);
  auto* about =
      new QLabel(tr("After saving pictures, Tarsel can pass them to some application for processing. "
                    "(This feature is only used when pictures are saved automatically, i.e. in "
                    "Multi-Camera or Time Lapse modes)."),
                 group);
  about->setWordWrap(true);
  auto* commandLabel = new QLabel(tr("&Enter application name and full command line here, using %s as a "
                                     "placeholder for picture file name:"),
                                  group);
  commandLabel->setWordWrap(true);
  commandLabel->setBuddy(m_commandLine);
  m_commandLine->setMaxLength(kMaxText - 1);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(about);
  groupLayout->addWidget(commandLabel);
  groupLayout->addWidget(m_commandLine);
  groupLayout->addWidget(m_waitForEnd);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(rootLabel);
  layout->addLayout(rootRow);
  layout->addWidget(m_doNotOverwrite);
  layout->addWidget(group);
  layout->addStretch(1);

  ReportFailures(this, [this] { Load(); });

  // textEdited and clicked fire only for user actions, so the setText and setChecked calls in Load
  // do not mark the page changed.
  connect(m_rootFolder, &QLineEdit::textEdited, this, &CPropPage::changed);
  connect(m_commandLine, &QLineEdit::textEdited, this, &CPropPage::changed);
  connect(m_doNotOverwrite, &QCheckBox::clicked, this, &CPropPage::changed);
  connect(m_waitForEnd, &QCheckBox::clicked, this, &CPropPage::changed);
  connect(browse, &QPushButton::clicked, this, [this] {
    ReportFailures(this, [this] {
      const QString chosen = BrowseForFolder(this, m_rootFolder->text());
      // BrowseForFolder returns the current text on cancel, so a cancelled browse leaves the page
      // unchanged.
      if (chosen != m_rootFolder->text()) {
        m_rootFolder->setText(chosen);
        emit changed();
      }
    });
  });
}

void CPropPage::Load() {
  const FileSaverSettings values = FileSaverSettings::Load(m_settings.get());
  // With no root folder stored the field shows the folder the saves go to.
  const QString shown = QString::fromLocal8Bit(LocationText(m_settings.get()).c_str());
  // This is set only when no root is stored; with an empty root, the field shows the data folder
  // path and m_defaultFolder holds the same text.
  m_defaultFolder = values.rootDir.empty() ? shown : QString();
  m_rootFolder->setText(shown);
  m_doNotOverwrite->setChecked(values.doNotOverwrite);
  m_waitForEnd->setChecked(values.waitForProcessing);
  m_commandLine->setText(QString::fromLocal8Bit(values.externalCommand.c_str()));
}

bool CPropPage::ApplyValues() {
  const std::string command = m_commandLine->text().toLocal8Bit().left(kMaxText - 1).toStdString();
  // The default folder left as shown stays unstored: it follows the per-user data folder.
  const QString typed = m_rootFolder->text();
  // An unedited default, or typed text equal to it, stores an empty root.
  const std::string root = !m_defaultFolder.isEmpty() && typed == m_defaultFolder
                               ? std::string()
                               : QFile::encodeName(typed).left(kMaxText - 1).toStdString();
  // The command is checked before any folder is made or setting written, so a rejected command
  // leaves storage untouched.
  if (!IsValidCommandLine(command)) {
    tarsel::plainui::PlainMessageBox::ask(this, QMessageBox::Critical, caption(),
                                          QString::fromLatin1(String(IDS_BAD_COMMAND_LINE)), QMessageBox::Ok);
    return false;
  }
  // An empty root means the per-user data folder: nothing to create.
  if (!root.empty() && !IsDirExist(AbsolutePath(root).c_str())) {
    if (tarsel::plainui::PlainMessageBox::ask(this, QMessageBox::Question, caption(),
                                              QString::fromLatin1(String(IDS_CREATE_ROOT_FOLDER)),
                                              QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
      return false;
    // A failed creation throws the system's last error with the root as context, before any
    // setting is written.
    if (!MultiCreateDir(AbsolutePath(root).c_str()))
      ThrowError(static_cast<HRESULT>(GetLastError()), root.c_str());
  }

  ISaverSettings* opened = nullptr;
  // A null settings object fails as E_POINTER through ThrowIfFailed.
  ThrowIfFailed(m_settings ? m_settings->GetSaverSettings(kSaverName, &opened, false) : E_POINTER);
  CRefPtr<ISaverSettings> key;
  key.Attach(opened);
  // Each write names its setting in the error; a failure midway leaves the earlier settings
  // written.
  ThrowIfFailed(key->SetString(kRootDir, root.c_str()), kRootDir);
  ThrowIfFailed(key->SetBool(kDoNotOverwrite, m_doNotOverwrite->isChecked()), kDoNotOverwrite);
  ThrowIfFailed(key->SetString(kExternalCommand, command.c_str()), kExternalCommand);
  ThrowIfFailed(key->SetBool(kWaitForProcessing, m_waitForEnd->isChecked()), kWaitForProcessing);
  // This is emitted only after all four writes succeed.
  emit cancelToClose();
  return true;
}

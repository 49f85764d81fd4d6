#include "app/cameras/vesk/VeskDriverSetup.h"

#include "app/cameras/vesk/VeskVistaCamRefreshNoteDlg.h"
#include "app/core/IBaseSDK_Wr.h"
#include "app/core/StringIds.h"
#include "app/ui/MessageQuestion.h"
#include "app/ui/ProgramFolder.h"
#include "app/ui/ResText.h"
#include "drvconfig/ConfigExitCodes.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/FileSystem.h"
#include "env/SysVersion.h"
#include "hostapi/ICamSdkSettings.h"
#include "hostapi/ITarselSettings.h"
#include "hostapi/RefPtr.h"
#include "platform/Module.h"
#include "platform/Win32Error.h"
#include "veskinst/BrantelVeskInst.h"

#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace {

using tarsel::vesk::DriverSetupContext;
namespace ids = tarsel::core::ids;

constexpr const char* kCameraLinkLibrary = "libVeskDLL.so";

// -1 not tested yet, 0 missing, 1 present.
int g_driverState = -1;

// The exit codes pkexec keeps for itself: the request was not authorised
// or dismissed; the program was not found or the authentication failed.
constexpr int kPkexecNotAuthorised = 126;
constexpr int kPkexecNotFound = 127;
// A bound on what the configuration program's output may bring into a box.
constexpr qsizetype kMaxReportBytes = 4096;

QString BoundedText(const QByteArray& bytes) {
  return QString::fromUtf8(bytes.left(kMaxReportBytes)).trimmed();
}

// The refresh's outcome in the error log, success or failure alike.
void LogRefresh(const QString& commandLine, const QString& outcome, const QString& errorOutput) {
  QString text = QStringLiteral("Camera refresh: %1\n%2").arg(commandLine, outcome);
  if (!errorOutput.isEmpty())
    text += QStringLiteral("\n") + errorOutput;
  WriteErrorInfo(text.toUtf8().constData());
}

// The models the refresh will open, for the user to see before the
// administrator's prompt; false when the user cancels.
bool ConfirmModels(QWidget* parent, const DriverSetupContext& context) {
  std::string models;
  tarsel::platform::Module library;
  if (library.load(context.programFolder + tarsel::veskinst::kLibraryName)) {
    if (const auto served =
            library.function<tarsel::veskinst::ServedModelsFunction>("BrantelVeskServedModels")) {
      models.resize(static_cast<std::size_t>(std::clamp(served(nullptr, 0), 0, 1 << 16)) + 1);
      models.resize(static_cast<std::size_t>(std::clamp(
          served(models.data(), static_cast<int>(models.size())), 0, static_cast<int>(models.size()) - 1)));
    }
  }
  const QString text =
      QStringLiteral("Tarsel now starts BrantelVeskConfig with the administrator's rights (the system asks "
                     "for the administrator's password) to let the user at the console open the camera-link "
                     "cameras of these models:\n\n%1\n\nOnly the camera-link cameras' own USB devices are "
                     "opened: a disk or another maker's device is not, whatever model it reports.")
          .arg(models.empty() ? QStringLiteral("(none)") : QString::fromUtf8(models.c_str()));
  return tarsel::ui::AskUser(parent, text, tarsel::ui::Buttons::OkCancel, tarsel::ui::Icon::Question) ==
         tarsel::ui::IDOK;
}

// What the user is told when the configuration program ended: the text
// (empty: nothing to show) with its icon.
struct DriverConfigOutcome {
  QString text;
  tarsel::ui::Icon icon = tarsel::ui::Icon::Information;
};

// The outcome of the configuration program's exit: crashed (exitCode is
// then the signal), else its exit code, with its report (standard output).
DriverConfigOutcome JudgeDriverConfigExit(bool crashed, int exitCode, const QString& report) {
  namespace exits = tarsel::drvconfig;
  using tarsel::ui::Icon;
  if (crashed)
    return {QStringLiteral("BrantelVeskConfig ended abnormally (signal %1) before it could report; the "
                           "cameras may not have been refreshed.")
                .arg(exitCode),
            Icon::Error};
  switch (exitCode) {
  case exits::kExitDone:
  case exits::kExitReconnect:
    return {report, Icon::Information};
  case exits::kExitModelsLeftOut:
    return {report, Icon::Warning};
  case kPkexecNotAuthorised:
    return {QStringLiteral("The camera refresh was not authorised: the administrator's password was not "
                           "given, or the request was dismissed. The cameras were not refreshed."),
            Icon::Error};
  case kPkexecNotFound:
    return {QStringLiteral("The camera refresh did not run: the administrator could not be authenticated, "
                           "or pkexec could not find BrantelVeskConfig. The cameras were not refreshed."),
            Icon::Error};
  case exits::kExitNoLibrary:
  case exits::kExitFailed:
  case exits::kExitUnexpected:
  case exits::kExitRegistryUnreadable:
  case exits::kExitRegistryMalformed:
  case exits::kExitUdevFailed:
    if (!report.isEmpty())
      return {report, Icon::Error};
    break;
  default:
    break;
  }
  return {QStringLiteral("BrantelVeskConfig could not refresh the cameras (exit code %1).").arg(exitCode),
          Icon::Error};
}

// String 154 for a code: its message and its number.
void ShowRefreshFailed(QWidget* parent, HRESULT code) {
  const _brantel_take_error error(code);
  tarsel::ui::AskUser(parent,
                      tarsel::ui::ResFormat(ids::IDS_DRIVER_REFRESH_FAILED, error.ErrorMessage(),
                                            static_cast<unsigned>(code)),
                      tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Error);
}

bool LibraryRegistered(const DriverSetupContext& context) {
  tarsel::platform::Module library;
  if (!library.load(context.programFolder + tarsel::veskinst::kLibraryName))
    return false;
  const auto registered = library.function<tarsel::veskinst::IsRegisteredFunction>("IsBrantelVeskRegisterd");
  return registered && registered() != 0;
}

// Whether the user wants the note before the refresh; stores the note's box.
void ShowRefreshNoteUnlessDeclined(QWidget* parent, IBaseSDK_Wr* sdk) {
  ITarselSettings* factory = sdk ? sdk->GetSettings() : nullptr;
  ICamSdkSettings* raw = nullptr;
  if (!factory || factory->GetSdkSettings(sdk->GetSdkName(), &raw, false) != 0 || !raw)
    throw _brantel_take_error(E_FAIL);
  CRefPtr<ICamSdkSettings> settings;
  settings.Assign(raw);
  raw->Release();
  if (settings->GetBool(tarsel::vesk::kDontAskForRefreshValue, false))
    return;
  CVeskVistaCamRefreshNoteDlg note(parent);
  note.exec();
  settings->SetBool(tarsel::vesk::kDontAskForRefreshValue, note.DoNotShow());
}

} // namespace

DriverSetupContext DriverSetupContext::OfProgram() {
  DriverSetupContext context;
  char folder[kProgramFolderSize] = {};
  GetProgramFolder(folder, sizeof folder);
  context.programFolder = folder;
  const char* pkexec = std::getenv("TARSEL_PKEXEC");
  context.pkexec = pkexec && *pkexec ? pkexec : "/usr/bin/pkexec";
  context.alreadyRoot = ::geteuid() == 0;
  context.isAdministrator = [] { return IsAdmin(); };
  return context;
}

bool CheckDriverRegistered(const DriverSetupContext& context) {
  if (g_driverState >= 0)
    return g_driverState == 1;
  try {
    const std::string& folder = context.programFolder;
    if (!IsFileExist((folder + tarsel::vesk::kDriverConfigProgram).c_str()) ||
        !IsFileExist((folder + tarsel::veskinst::kLibraryName).c_str()) || !LibraryRegistered(context))
      g_driverState = 0;
    else
      g_driverState = IsFileExist((folder + kCameraLinkLibrary).c_str()) ? 1 : 0;
  } catch (...) {
    g_driverState = 0;
  }
  return g_driverState == 1;
}

void ResetDriverRegisteredState() {
  g_driverState = -1;
}

int UpdateCamerasInDriver(QWidget* parent, const DriverSetupContext& context) {
  const std::string configurationMissing =
      tarsel::ui::ResText(ids::IDS_DRIVER_CONFIGURATION_MISSING).toStdString();
  tarsel::platform::Module library;
  if (!library.load(context.programFolder + tarsel::veskinst::kLibraryName))
    throw _brantel_take_error(static_cast<HRESULT>(GetLastError()), configurationMissing.c_str());
  const auto update = library.function<tarsel::veskinst::UpdateCamerasFunction>("UpdateCameras");
  if (!update)
    throw _brantel_take_error(static_cast<HRESULT>(GetLastError()), configurationMissing.c_str());
  const int result = update();
  if (result != 0)
    ShowRefreshFailed(parent, result);
  return result;
}

void RunDriverConfigAsAdmin(QWidget* parent, IBaseSDK_Wr* sdk, const DriverSetupContext& context) {
  // The wait below handles every event: a second apply that arrives then
  // starts no second configuration program.
  static bool running = false;
  if (running)
    return;
  running = true;
  auto done = qScopeGuard([] { running = false; });
  ShowRefreshNoteUnlessDeclined(parent, sdk);

  // An argument vector, never a command line: no shell sees the folder's name.
  const QString configProgram =
      QString::fromStdString(context.programFolder + tarsel::vesk::kDriverConfigProgram);
  QString program = QString::fromStdString(context.pkexec);
  QStringList arguments{configProgram, QStringLiteral("/R")};
  if (context.alreadyRoot) {
    program = configProgram;
    arguments = QStringList{QStringLiteral("/R")};
  }
  const QString commandLine = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
  // The administrator's prompt cannot name the models: the user sees them here first.
  if (!context.alreadyRoot && !ConfirmModels(parent, context)) {
    LogRefresh(commandLine, QStringLiteral("not started: the user cancelled"), {});
    return;
  }
  if (::access(program.toLocal8Bit().constData(), X_OK) != 0) {
    const HRESULT code = static_cast<HRESULT>(Win32FromErrno(errno));
    LogRefresh(commandLine, QStringLiteral("cannot be started: error %1").arg(code), {});
    ShowRefreshFailed(parent, code);
    return;
  }
  // On the heap: when the wait runs out the program is left to end on its own.
  auto process = std::make_unique<QProcess>();
  process->setProcessChannelMode(QProcess::SeparateChannels);
  QEventLoop loop;
  QObject::connect(process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(process.get(), &QProcess::errorOccurred, &loop,
                   [&loop, raw = process.get()](QProcess::ProcessError) {
                     if (raw->state() == QProcess::NotRunning)
                       loop.quit();
                   });
  process->start(program, arguments);
  // The start is an exec, over at once; the bound only keeps the window from
  // ever waiting on it for good.
  if (!process->waitForStarted(30000)) {
    LogRefresh(commandLine, QStringLiteral("cannot be started"), {});
    ShowRefreshFailed(parent, static_cast<HRESULT>(ERROR_GEN_FAILURE));
    return;
  }
  // The windows keep repainting and answering while the program runs.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (process->state() != QProcess::NotRunning) {
    limit.start(context.helperLimit);
    loop.exec();
  }
  if (process->state() != QProcess::NotRunning) {
    const QString ranOut =
        QStringLiteral("BrantelVeskConfig did not end within %1 s; Tarsel no longer waits for it. The "
                       "cameras may not have been refreshed; the outcome goes to the error log when the "
                       "program ends.")
            .arg((context.helperLimit.count() + 999) / 1000);
    LogRefresh(commandLine, ranOut, {});
    // Once it runs as root it cannot be ended from here; it reports when it ends.
    QProcess* left = process.release();
    QObject::disconnect(left, nullptr, &loop, nullptr);
    QObject::connect(
        left, &QProcess::finished, left, [left, commandLine](int exitCode, QProcess::ExitStatus) {
          LogRefresh(commandLine, QStringLiteral("ended after the wait ran out: exit code %1").arg(exitCode),
                     BoundedText(left->readAllStandardOutput()));
          left->deleteLater();
          running = false;
        });
    // No second configuration program while this one may still write the rule.
    done.dismiss();
    left->kill();
    tarsel::ui::AskUser(parent, ranOut, tarsel::ui::Buttons::Ok, tarsel::ui::Icon::Error);
    return;
  }
  const DriverConfigOutcome outcome =
      JudgeDriverConfigExit(process->exitStatus() == QProcess::CrashExit, process->exitCode(),
                            BoundedText(process->readAllStandardOutput()));
  const QString status = process->exitStatus() == QProcess::CrashExit
                             ? QStringLiteral("ended by signal %1").arg(process->exitCode())
                             : QStringLiteral("exit code %1").arg(process->exitCode());
  LogRefresh(commandLine, status + QLatin1Char('\n') + outcome.text,
             BoundedText(process->readAllStandardError()));
  if (!outcome.text.isEmpty())
    tarsel::ui::AskUser(parent, outcome.text, tarsel::ui::Buttons::Ok, outcome.icon);
}

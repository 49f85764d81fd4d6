#include "app/main/ProgramMain.h"

#include "app/host/ConnectedCameraHost.h"
#include "app/host/TarselEvents.h"
#include "app/main/EndDeadline.h"
#include "app/main/EnvHooks.h"
#include "app/main/ExitRescue.h"
#include "app/main/TerminationSignals.h"
#include "app/ui/GuardedApplication.h"
#include "env/ErrorReport.h"
#include "platform/reg/RegistryHive.h"

#include <QApplication>
#include <QObject>
#include <QSessionManager>
#include <QTimer>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// Without a display the program still runs, on the offscreen platform, so
// it can be driven remotely and ended by a signal.
// An empty variable counts as unset, as it does for Qt.
bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The error log's line for a termination request.
std::string TerminationText(int signalNumber, bool mayAsk) {
  const std::string name = signalNumber == SIGHUP    ? "a hang-up (SIGHUP)"
                           : signalNumber == SIGINT  ? "an interrupt (SIGINT)"
                           : signalNumber == SIGTERM ? "a termination request (SIGTERM)"
                                                     : "signal " + std::to_string(signalNumber);
  return "Tarsel received " + name +
         (mayAsk ? ": it closes as its window does, asking about unsaved pictures (those that exist only "
                   "in Tarsel are in the rescue folder meanwhile)."
                 : ": it closes without asking; unsaved pictures are rescued.");
}

QtMessageHandler g_previousMessageHandler = nullptr;

// The toolkit's last word before it ends the process over a broken display
// connection: the pictures go to disk now, while everything is still whole,
// not in exit()'s handler, after the static objects made since are gone.
void watchForBrokenDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")))
    tarsel::program::ExitRescue::RunNow();
  if (g_previousMessageHandler)
    g_previousMessageHandler(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void chooseOffscreenWithoutDisplay() {
  if (isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM"))
    return;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace

namespace tarsel::program {

int RunTarselProgram(int argc, char** argv, TarselMAppOptions options) {
  chooseOffscreenWithoutDisplay();
  tarsel::ui::GuardedApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarsel"));
  QApplication::setOrganizationName(QStringLiteral("drevant"));
  // Numbers in files and status texts never follow the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  tarsel::host::ReserveTarselEventTypes();

  // Lines of a settings file that did not parse go to the error log, where
  // the user or support can find them.
  tarsel::reg::setRegistryReportHook([](const std::string& text) { WriteErrorInfo(text.c_str()); });

  int exitCode = 0;
  {
    // Made first, gone last: it bounds the rest of the end once a close that
    // could not ask has the unsaved pictures on disk.
    tarsel::program::EndDeadline endDeadline;
    bool forced = false;
    tarsel::program::EnvHooks hooks;
    CTarselMApp app(std::move(options));
    // Installed for the whole run: a signal during start-up closes the frame
    // as soon as the event loop runs, one during shut-down has nothing left
    // to close and cannot cut the shut-down short.
    tarsel::program::TerminationSignals terminations;
    int requests = 0;
    QObject::connect(&terminations, &tarsel::program::TerminationSignals::terminationRequested, &app,
                     [&app, &requests, &forced](int signalNumber) {
                       try {
                         // The first request asks about unsaved pictures, open
                         // boxes or not; a second one rescues them and ends, and
                         // the event loop ends within a second whatever still runs.
                         // A hang-up (the terminal or the service went) has nobody
                         // to answer: it is a second request at once.
                         const bool hangUp = signalNumber == SIGHUP;
                         const bool mayAsk = ++requests == 1 && !hangUp;
                         if (!mayAsk) {
                           forced = true;
                           QTimer::singleShot(1000, qApp, &QCoreApplication::quit);
                         }
                         CMainFrame* frame = app.MainFrame();
                         if (frame && !frame->IsClosed())
                           frame->RequestClose(mayAsk);
                         else
                           QCoreApplication::quit();
                         // After the request: what it wrote to disk is there once this is logged.
                         WriteErrorInfo(TerminationText(signalNumber, mayAsk).c_str());
                       } catch (...) {
                         // Nothing more can be done for a termination request.
                       }
                     });
    // The session ends: nobody is left to answer, the unsaved pictures are
    // rescued and the program ends.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app,
                     [&app, &forced](QSessionManager&) {
                       try {
                         forced = true;
                         if (CMainFrame* frame = app.MainFrame())
                           frame->RequestClose(false);
                       } catch (...) {
                         // Nothing more can be done when the session ends.
                       }
                     });
    if (app.InitInstance()) {
      // The program ends with its frame, though a help or tool window is
      // still open.
      if (CMainFrame* frame = app.MainFrame()) {
        QObject::connect(frame, &CMainFrame::closed, &application, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QObject::connect(frame, &CMainFrame::unsavedPicturesRescued, &application,
                         [&endDeadline] { endDeadline.Arm(); });
      }
      // The display going away ends the process from inside the event loop:
      // the pictures that exist only here are written first.
      const tarsel::program::ExitRescue lastChance([&app] {
        CMainFrame* frame = app.MainFrame();
        if (!frame || frame->IsClosed())
          return;
        WriteErrorInfo("Tarsel is ending while its window is open (the display went away); unsaved "
                       "pictures are rescued first.");
        frame->RescueUnsavedPictures();
      });
      g_previousMessageHandler = qInstallMessageHandler(watchForBrokenDisplay);
      exitCode = QApplication::exec();
      qInstallMessageHandler(g_previousMessageHandler);
      // The event loop ended before the frame could close (a second request
      // ends it within a second): the pictures go to disk now, then the rest
      // of the end is bounded as well.
      if (CMainFrame* frame = app.MainFrame(); forced && frame && !frame->IsClosed()) {
        frame->RescueUnsavedPictures();
        endDeadline.Arm();
      }
    } else {
      // A start-up that failed is not a success, whatever shut-down answers.
      exitCode = EXIT_FAILURE;
    }
    const int exitInstanceCode = app.ExitInstance();
    if (exitCode == 0)
      exitCode = exitInstanceCode;
  }

  // A camera worker that missed its stop deadline still runs: end without
  // static destructors pulling things away from under it. The settings are
  // in the registry file already; every write there is complete when it returns.
  if (tarsel::host::CConnectedCameraHost::AnyWorkerAbandoned())
    std::quick_exit(exitCode);
  return exitCode;
}

} // namespace tarsel::program

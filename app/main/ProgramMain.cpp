// Every way Tarsel ends, and where each puts the unsaved pictures on disk.
// A held picture (no card keeps it: a Canon picture, a picture moved off its
// card) is in the rescue folder from its arrival in its window (its
// write-ahead copy); the others are on their cameras' cards. The next start
// says where rescued pictures wait (CMainFrame::TellRescuedPictures).
//
// - The user closes the main window (File > Exit, the window's close box):
//   CMainFrame::closeEvent asks about unsaved pictures; Yes saves them, No
//   gives them up (their copies go), Cancel keeps the program running. The
//   program ends with the frame, though a help or tool window is open.
// - A first SIGTERM or SIGINT (onTerminationRequest): as if the user closed
//   the window, asking; the open boxes and dialogs end first, and the
//   pictures the question is about are written to the rescue folder before
//   it is asked, since a kill may follow (CMainFrame::RequestClose).
// - A second SIGTERM or SIGINT, a SIGHUP (the terminal or service went:
//   nobody can answer) and the end of the session (onSessionEnd) end without
//   asking (endWithoutAsking): RequestClose(false) rescues every unsaved
//   picture at once, then winds the camera workers down with a short wait;
//   the whole end, exit() included, has a second from the moment the
//   signal arrived (EndDeadline, set going by the thread that reads the
//   signals as the request arrives, whatever the user-interface thread is
//   doing: near its end the error log says so and the process ends with the
//   program's own status, once the pictures are on disk or, if the windows
//   did not report them rescued by then, with the copies made as they
//   arrived and a line for each copy not yet whole or flushed). What the
//   frame could not rescue before the event loop ended is rescued after it
//   (rescueWhatTheFrameLeft).
// - The display goes away: the toolkit ends the process with exit() from
//   inside the event loop; the pictures are rescued when it reports the
//   broken connection (watchForBrokenDisplay), before it calls exit(). The
//   program ignores SIGPIPE, so a write to the dead connection fails
//   (EPIPE) instead of ending the process before that; every writer of a
//   pipe or socket handles the failed write.
// - Another exit() from inside the event loop (a library gives up): the
//   handler that exit() runs rescues (ExitRescue, rescueAtExit).
// - A crash, kill -9, the OOM killer, a power cut: nothing runs; the
//   pictures are where the first lines say.
// - A start-up that fails has no pictures; the exit code says it failed.
// - A worker thread (a camera's, the save thread, the remote receiver, the
//   writer of rescued copies) left running past its stop deadline: the
//   shut-down unloads no saver and releases neither the settings nor the
//   camera libraries (CTarselMApp::ExitInstance), and the process ends
//   without static destructors (std::quick_exit), the pictures on disk.
#include "app/main/ProgramMain.h"

#include "app/host/TarselEvents.h"
#include "app/main/EndDeadline.h"
#include "app/main/EnvHooks.h"
#include "app/main/ExitRescue.h"
#include "app/main/TerminationSignals.h"
#include "app/ui/GuardedApplication.h"
#include "env/ErrorReport.h"
#include "platform/WorkerEnd.h"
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

using tarsel::program::EndDeadline;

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
                 : ": it closes without asking; unsaved pictures go to the rescue folder first.");
}

QtMessageHandler g_previousMessageHandler = nullptr;
// The run's bound on its end, while the program runs.
EndDeadline* g_endDeadline = nullptr;

// The toolkit's last word before it ends the process over a broken display
// connection: the pictures go to disk now, while everything is still whole,
// not in exit()'s handler, after the static objects made since are gone.
void watchForBrokenDisplay(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"))) {
    // The toolkit ends the process with status 1 next; a bound already
    // running ends it so too.
    if (g_endDeadline)
      g_endDeadline->SetExitStatus(EXIT_FAILURE);
    tarsel::program::ExitRescue::RunNow();
  }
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

// What the ways of ending share while the event loop runs.
struct ProgramEnd {
  CTarselMApp& app;
  EndDeadline& deadline;
};

// A close that cannot ask, requested at `requested`: the pictures go to
// disk first, the whole end is bounded from the request on, and the event
// loop is left after half the time left whatever still runs in it.
void endWithoutAsking(ProgramEnd& end, EndDeadline::Clock::time_point requested) {
  end.deadline.Start(requested);
  QTimer::singleShot(end.deadline.TimeLeft() / 2, qApp, &QCoreApplication::quit);
  CMainFrame* frame = end.app.MainFrame();
  if (frame && !frame->IsClosed()) {
    frame->RequestClose(false);
    return;
  }
  // The frame is gone already: nothing is left to rescue.
  end.deadline.Rescued();
  QCoreApplication::quit();
}

// SIGTERM, SIGINT, SIGHUP: the first request asks about unsaved pictures,
// open boxes or not; a second one, or a hang-up, cannot ask (its bound runs
// already).
void onTerminationRequest(ProgramEnd& end, int signalNumber, EndDeadline::Clock::time_point arrived,
                          bool mayAsk) {
  try {
    if (mayAsk) {
      CMainFrame* frame = end.app.MainFrame();
      if (frame && !frame->IsClosed())
        frame->RequestClose(true);
      else
        QCoreApplication::quit();
    } else {
      endWithoutAsking(end, arrived);
    }
    // After the request: what it wrote to disk is there once this is logged.
    WriteErrorInfo(TerminationText(signalNumber, mayAsk).c_str());
  } catch (...) {
    // Nothing more can be done for a termination request.
  }
}

// The session ends: nobody is left to answer.
void onSessionEnd(ProgramEnd& end) {
  try {
    endWithoutAsking(end, EndDeadline::Clock::now());
  } catch (...) {
    // Nothing more can be done when the session ends.
  }
}

// exit() from inside the event loop while the frame is open (the display
// went away, a library gave up).
void rescueAtExit(CTarselMApp& app) {
  CMainFrame* frame = app.MainFrame();
  if (!frame || frame->IsClosed())
    return;
  WriteErrorInfo("Tarsel is ending while its window is open (the display went away); unsaved "
                 "pictures go to the rescue folder first.");
  frame->RescueUnsavedPictures();
}

// The event loop ended before the frame could close after a request that
// cannot ask: the pictures go to disk now.
void rescueWhatTheFrameLeft(ProgramEnd& end) {
  if (!end.deadline.Started())
    return;
  if (CMainFrame* frame = end.app.MainFrame(); frame && !frame->IsClosed())
    frame->RescueUnsavedPictures();
  end.deadline.Rescued();
}

// Runs the started application until its frame closes or a request ends it.
int runEventLoop(tarsel::ui::GuardedApplication& application, ProgramEnd& end) {
  if (CMainFrame* frame = end.app.MainFrame()) {
    // The program ends with its frame, though a help or tool window is
    // still open.
    QObject::connect(frame, &CMainFrame::closed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    // A closed frame answered for its pictures: a bound set going later waits for nothing.
    QObject::connect(frame, &CMainFrame::closed, &application, [&end] { end.deadline.Rescued(); });
    QObject::connect(frame, &CMainFrame::unsavedPicturesRescued, &application,
                     [&end] { end.deadline.Rescued(); });
  }
  const tarsel::program::ExitRescue lastChance([&end] { rescueAtExit(end.app); });
  g_previousMessageHandler = qInstallMessageHandler(watchForBrokenDisplay);
  const int exitCode = QApplication::exec();
  qInstallMessageHandler(g_previousMessageHandler);
  rescueWhatTheFrameLeft(end);
  return exitCode;
}

} // namespace

namespace tarsel::program {

int RunTarselProgram(int argc, char** argv, TarselMAppOptions options) {
  chooseOffscreenWithoutDisplay();
  // Made before the application: its bound covers the toolkit's end too.
  EndDeadline deadline;
  g_endDeadline = &deadline;
  // A write to a pipe or socket whose reader went (the X server's above
  // all) fails with EPIPE instead of ending the process by a signal, so
  // every end runs its rescue. Children start with the default action again.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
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
    EnvHooks hooks;
    CTarselMApp app(std::move(options));
    ProgramEnd end{app, deadline};
    // Installed for the whole run: a signal during start-up closes the frame
    // as soon as the event loop runs, one during shut-down has nothing left
    // to close; a request that cannot ask bounds the end at once, start-up
    // and shut-down included.
    TerminationSignals terminations(
        [&deadline](EndDeadline::Clock::time_point arrived) { deadline.Start(arrived); });
    QObject::connect(&terminations, &TerminationSignals::terminationRequested, &app,
                     [&end](int signalNumber, EndDeadline::Clock::time_point arrived, bool mayAsk) {
                       onTerminationRequest(end, signalNumber, arrived, mayAsk);
                     });
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &app,
                     [&end](QSessionManager&) { onSessionEnd(end); });
    // A start-up that failed is not a success, whatever shut-down answers.
    exitCode = app.InitInstance() ? runEventLoop(application, end) : EXIT_FAILURE;
    deadline.SetExitStatus(exitCode);
    const int exitInstanceCode = app.ExitInstance();
    if (exitCode == 0)
      exitCode = exitInstanceCode;
    deadline.SetExitStatus(exitCode);
  }

  // A worker thread that missed its stop deadline still runs: end without
  // static destructors pulling things away from under it. The settings are
  // in the registry file already; every write there is complete when it returns.
  if (tarsel::platform::WorkerEnd::AnyLeftRunning())
    std::quick_exit(exitCode);
  g_endDeadline = nullptr;
  return exitCode;
}

} // namespace tarsel::program

// The frame tests under a window manager: before the application connects,
// Xvfb's 1280x1024 screen of the program's own with openbox on it, which
// places, frames and moves windows as a desktop's window manager does.
// Without Xvfb, openbox or xprop the application runs offscreen (as CTest
// gives it) and the cases skip.
#include "app/host/TarselEvents.h"
#include "platform/testsupport/TestSupport.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <sstream>

#include <csignal>

namespace {

// Prints the ids of Xvfb and openbox, started in the background, and the
// display's name once the window manager runs; each wait bounded, with room
// for a machine loaded by a parallel test run.
constexpr const char* kStart =
    R"(for tool in Xvfb openbox xprop; do command -v $tool >/dev/null || exit 1; done
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$0" >/dev/null 2>&1 &
echo $!
timeout 90 sh -c 'until grep -q . "$0"; do sleep 0.02; done' "$0" || exit 1
export DISPLAY=:$(cat "$0")
openbox --sm-disable >/dev/null 2>&1 &
echo $!
timeout 90 sh -c 'until xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"; do sleep 0.02; done' &&
echo "$DISPLAY")";

} // namespace

int main(int argc, char** argv) {
  const tarsel::test::TempDir folder;
  std::istringstream started(tarsel::test::runProgram({"sh", "-c", kStart, folder.file("display")}).out);
  pid_t server = -1;
  pid_t manager = -1;
  std::string display;
  started >> server >> manager >> display;
  if (!display.empty() && ::setenv("DISPLAY", display.c_str(), 1) == 0)
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int status = 0;
  {
    QApplication application(argc, argv);
    tarsel::host::ReserveTarselEventTypes();
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  // The shell that started them has ended: they are no children to wait for.
  for (const pid_t pid : {manager, server})
    if (pid > 0)
      ::kill(pid, SIGTERM);
  return status;
}

/*
 * Starts a private X display for the tests and reports whether a window manager runs on it. The
 * constructor starts Xvfb, learns the display number through a pipe that Xvfb writes to, and
 * points DISPLAY and the Qt platform at it. It then starts openbox and polls xprop until the root
 * window names a window manager, and the destructor ends both processes. Running reads one flag
 * shared by every instance, and PlaceOnServer asks xwininfo where the server has put a window.
 */
#include "WindowManagerDisplay.h"

#include "platform/testsupport/TestSupport.h"

#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarsel::frame::test {
namespace {

// Set only when openbox answered within the constructor's wait, and cleared by the destructor;
// static, so every instance reads the same value.
bool g_running = false;

pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Searches PATH for args[0] and passes this program's environment on; gives -1 when posix_spawnp
  // fails, so callers test for pid > 0.
  return ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0 ? pid : -1;
}

void end(pid_t pid) {
  // A pid of 0 or -1 means nothing was started; passing either to kill would signal a whole
  // process group.
  if (pid <= 0)
    return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// Xvfb writes the number it chose and a newline to `fd`; empty when it gives none in time.
std::string displayNumber(pid_t server, int fd) {
  std::string number;
  pollfd reading{fd, POLLIN, 0};
  char c = 0;
  // Reads one byte per call until a newline arrives; each poll waits up to 20 s, and end of file
  // or a failed start (server -1) stops the loop early. For example, "1\n" gives "1".
  while (server > 0 && number.find('\n') == std::string::npos && ::poll(&reading, 1, 20000) == 1 &&
         ::read(fd, &c, 1) == 1)
    number += c;
  return number.substr(0, number.find('\n'));
}

bool managerRuns() {
  const auto check = tarsel::test::runProgram({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"});
  return check.exitCode == 0 && check.out.find("window id") != std::string::npos;
}

} // namespace

WindowManagerDisplay::WindowManagerDisplay() {
  if (tarsel::test::runProgram({"sh", "-c", "command -v Xvfb && command -v openbox && command -v xwininfo"})
          .exitCode != 0)
    return;
  int fds[2] = {-1, -1};
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return;
  ::fcntl(fds[1], F_SETFD, 0);
  m_server = spawn(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  ::close(fds[1]);
  const std::string number = displayNumber(m_server, fds[0]);
  ::close(fds[0]);
  if (number.empty())
    return;
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  m_manager = spawn({"openbox", "--sm-disable"});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 20 ms for at most 20 s; a failed openbox start skips the wait.
  while (m_manager > 0 && !managerRuns() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  g_running = m_manager > 0 && managerRuns();
}

WindowManagerDisplay::~WindowManagerDisplay() {
  g_running = false;
  end(m_manager);
  end(m_server);
}

bool WindowManagerDisplay::Running() {
  return g_running;
}

QPoint WindowManagerDisplay::PlaceOnServer(const QWidget* window) {
  const auto info = tarsel::test::runProgram({"xwininfo", "-id", std::to_string(window->winId())});
  std::smatch x;
  std::smatch y;
  // The number may be negative when the window lies partly left of or above the screen.
  static const std::regex kX("Absolute upper-left X: +(-?[0-9]+)");
  static const std::regex kY("Absolute upper-left Y: +(-?[0-9]+)");
  if (info.exitCode != 0 || !std::regex_search(info.out, x, kX) || !std::regex_search(info.out, y, kY))
    return {-1, -1};
  return {std::stoi(x[1].str()), std::stoi(y[1].str())};
}

} // namespace tarsel::frame::test

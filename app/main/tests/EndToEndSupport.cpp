/*
 * Runs the program under test as a child process and drives it from outside. Child spawns it with
 * the test's environment overlaid by its own entries and with default signal actions, polls and
 * reaps it, and kills it if a test leaves it running. OffscreenRun gives each test its own
 * mailslot and port and no display. The helpers retry a remote capture until the receiver answers,
 * end the program with up to two SIGTERMs, and write settings through tarselreg.
 */
#include "EndToEndSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarsel::endtoend {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // An inherited entry is dropped when a caller's entry has the same name: the text up to and
    // including '=' is compared, so "DISPLAY=:0" gives way to "DISPLAY=".
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& mine) {
      return text.substr(0, text.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
    });
    if (!replaced)
      entries.push_back(text);
  }
  // The caller's entries come after the inherited ones that were kept.
  entries.insert(entries.end(), environment.begin(), environment.end());
  // These pointers point into `entries` and `arguments`, which must stay alive and unchanged until
  // posix_spawnp has returned.
  std::vector<char*> envp;
  for (std::string& entry : entries)
    envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments)
    args.push_back(argument.data());
  args.push_back(nullptr);
  // The program starts with the end signals' default actions, whatever the
  // test runner ignores (a run under nohup ignores the hang-up, and the
  // program keeps what it inherits), and with no signal blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE})
    sigaddset(&defaults, number);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  // An empty argv or a failed spawn leaves m_pid at -1, so started() is false and the destructor
  // does nothing.
  if (arguments.empty() || posix_spawnp(&m_pid, args[0], nullptr, &attributes, args.data(), envp.data()) != 0)
    m_pid = -1;
  posix_spawnattr_destroy(&attributes);
}

Child::~Child() {
  if (m_pid <= 0)
    return;
  // Waiting after SIGKILL reaps the child so that no zombie outlives the test.
  kill(m_pid, SIGKILL);
  waitpid(m_pid, nullptr, 0);
}

bool Child::signal(int number) const {
  // After waitFor has reaped the process m_pid is -1, and kill(-1, ...) would signal every process
  // the test may reach; the check keeps that from happening.
  return m_pid > 0 && kill(m_pid, number) == 0;
}

std::optional<int> Child::waitFor(std::chrono::milliseconds limit) {
  // Once the process has been reaped, each call returns the status stored by the first one.
  if (m_pid <= 0)
    return m_status;
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    // With WNOHANG, 0 means it still runs and a negative value means there is no such child (for
    // example ECHILD); a limit of 0 ms checks exactly once.
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_pid = -1;
      m_status = status;
      return status;
    }
    if (done < 0 || Clock::now() >= end)
      return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

std::string testProgram() {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "TarselWithTestCamera").string();
}

OffscreenRun::OffscreenRun()
    : m_mailslot("TARSEL_REMOTE_MAILSLOT", "Tarsel-end-to-end-" + std::to_string(getpid())),
      m_port("TARSEL_REMOTE_PORT", std::to_string(20000 + getpid() % 30000)),
      // An empty DISPLAY is no display either.
      m_noX("DISPLAY", std::string()), m_noWayland("WAYLAND_DISPLAY", std::nullopt),
      m_platform("QT_QPA_PLATFORM", std::nullopt)
#if defined(__SANITIZE_THREAD__)
      // The Qt libraries are not built for the thread sanitizer, so the program
      // would report the hand-overs inside Qt's own painting thread pool. Our
      // threads are checked by the unit tests; here only the clean run is.
      ,
      m_quietSanitizer("TSAN_OPTIONS", std::string("report_bugs=0"))
#endif
{
}

void sendCapture(Child& tarsel) {
  const bool delivered = waitUntil(
      [&] {
        // A program that has already ended stops the wait early; the started() assertion below
        // then reports it, since waitFor has set the pid to -1.
        if (tarsel.waitFor(0ms).has_value())
          return true;
        return tarsel::test::runProgram({tarsel::test::binDir() + "/TarselRemote", "/CAPTURE"}).exitCode == 0;
      },
      20s);
  ASSERT_TRUE(delivered) << "TarselRemote /CAPTURE found no receiver within 20 s";
  ASSERT_TRUE(tarsel.started()) << "Tarsel ended before it received anything";
}

void expectCleanEndOnSigterm(Child& tarsel) {
  ASSERT_TRUE(tarsel.signal(SIGTERM)) << "Tarsel ended before the request";
  std::optional<int> status = tarsel.waitFor(3s);
  // The first request may be waiting on a question that nobody sees; after 3 s a second SIGTERM,
  // which cannot ask, gets 20 s to end the program.
  if (!status) {
    ASSERT_TRUE(tarsel.signal(SIGTERM)) << "Tarsel ended before the request";
    status = tarsel.waitFor(20s);
  }
  ASSERT_TRUE(status.has_value()) << "Tarsel did not end within 20 s of a second SIGTERM";
  ASSERT_TRUE(WIFEXITED(*status)) << "Tarsel ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

void setRegistryValues(const std::vector<std::vector<std::string>>& values) {
  for (const std::vector<std::string>& value : values) {
    std::vector<std::string> command = {tarsel::test::binDir() + "/tarselreg", "set"};
    command.insert(command.end(), value.begin(), value.end());
    // The failure message names the value, which assumes that each entry has at least a key and a
    // name.
    ASSERT_EQ(tarsel::test::runProgram(command).exitCode, 0) << value[1];
  }
}

} // namespace tarsel::endtoend

// What the end-to-end tests share: a started program that is killed if a
// test leaves it running, the environment of a run without a display, and
// the remote capture that waits for the program's receiver.
#pragma once

#include "platform/testsupport/TestSupport.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tarsel::endtoend {

// A started process (the test's environment, with `environment`'s
// "NAME=value" entries put over it) that is killed if the test leaves it running.
class Child {
public:
  explicit Child(const std::string& program) : Child(std::vector<std::string>{program}) {}
  explicit Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return m_pid > 0; }
  // The running process's id; -1 once it ended or when it never started.
  pid_t pid() const { return m_pid; }
  // Sends the signal while the process runs (never to a process id that is
  // not its own): true when it was sent.
  bool signal(int number) const;

  // The wait status once the process ended within `limit` (or earlier); no
  // value if it still runs or never started.
  std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
  pid_t m_pid = -1;
  std::optional<int> m_status;
};

// The test program beside this test.
std::string testProgram();

// Whether the condition holds within the limit, looked at every 20 ms.
template <class Condition> bool waitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The environment of a program run without a display, with a mailslot name
// and port of this test alone, so parallel runs never meet.
class OffscreenRun {
public:
  OffscreenRun();

private:
  tarsel::test::ScopedEnv m_mailslot;
  tarsel::test::ScopedEnv m_port;
  tarsel::test::ScopedEnv m_noX;
  tarsel::test::ScopedEnv m_noWayland;
  tarsel::test::ScopedEnv m_platform;
#if defined(__SANITIZE_THREAD__)
  tarsel::test::ScopedEnv m_quietSanitizer;
#endif
};

// Sends TarselRemote /CAPTURE until a receiver takes it. The receiver listens
// once the frame's start-up has run: until then the sender finds nobody and
// fails.
void sendCapture(Child& tarsel);

// Ends the program with SIGTERM and expects a clean exit. Its pictures may
// stay unsaved in their windows, so the first request may be answered by a
// question nobody sees; a second request closes without asking.
void expectCleanEndOnSigterm(Child& tarsel);

// Sets registry values (key, name, type, value) with tarselreg, as a user's Options would.
void setRegistryValues(const std::vector<std::vector<std::string>>& values);

} // namespace tarsel::endtoend

/*
 * Helpers behind the suite's tests: scoped temporary folders and environment variables, whole-file
 * reads and writes, a child program run over two pipes, and removal guarded by the build's test
 * home. That home comes from the compile-time TARSEL_BUILD_TEST_HOME. Every removal first asks
 * refusalOf, which resolves links and ".." before comparing paths. forgetEarlierSettingsAndData
 * checks all three variables before it removes anything. Refusals are reported as non-fatal gtest
 * failures, so the calling test goes on after one.
 */
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarsel::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/tarsel-test-XXXXXX";
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X's in place, so templ then holds
  // the folder it made.
  if (!mkdtemp(templ.data()))
    throw std::runtime_error("mkdtemp failed");
  m_path = templ;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing; a folder that cannot be removed is
  // left in place.
  std::error_code ec;
  std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
  // m_old records only whether the variable was set. A variable that was set to an empty value
  // comes back empty, and one that was unset comes back unset.
  if (const char* old = std::getenv(m_name.c_str()))
    m_old = old;
  if (value)
    setenv(m_name.c_str(), value->c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (m_old)
    setenv(m_name.c_str(), m_old->c_str(), 1);
  else
    unsetenv(m_name.c_str());
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A missing or unreadable file yields an empty string, the same as an empty file.
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> visibleFilesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // With the error_code overload, a missing folder gives an empty iteration, so the map comes back
  // empty.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
      files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that failed to open also fails the write, so both cases throw here.
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

ProcessResult runProgram(const std::vector<std::string>& argv, const std::string& input) {
  ProcessResult result;
  int inPipe[2];
  int outPipe[2];
  if (argv.empty() || pipe(inPipe) != 0)
    return result;
  if (pipe(outPipe) != 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // In the child, stdin and stdout become the pipe ends and all four originals are closed. If
    // exec fails, it exits with 127, which the caller sees as exitCode 127.
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    close(inPipe[0]);
    close(inPipe[1]);
    close(outPipe[0]);
    close(outPipe[1]);
    std::vector<char*> args;
    for (const auto& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // The parent drops the child's ends. Otherwise the parent would hold a write end of outPipe
  // itself, read would never return 0, and the loop would not end.
  close(inPipe[0]);
  close(outPipe[1]);
  if (pid < 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    return result;
  }
  // Feed the input and drain the output together, so neither side can fill
  // its pipe and stall the other.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // With no input, stdin closes at once so the child sees end of file.
  if (input.empty()) {
    close(inPipe[1]);
    inPipe[1] = -1;
  }
  for (;;) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {inPipe[1], POLLOUT, 0}};
    // Once stdin is closed, only the output is polled. A timeout of -1 waits with no limit.
    int n = poll(fds, inPipe[1] >= 0 ? 2 : 1, -1);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    if (inPipe[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
      if (w > 0)
        written += static_cast<size_t>(w);
      // A failed write, such as EPIPE from a child that stopped reading, abandons the rest of the
      // input.
      if (w < 0 || written == input.size()) {
        close(inPipe[1]);
        inPipe[1] = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[4096];
      ssize_t r = read(outPipe[0], buf, sizeof buf);
      // Zero means every write end of the output pipe is closed, which ends the loop.
      if (r <= 0)
        break;
      result.out.append(buf, static_cast<size_t>(r));
    }
  }
  if (inPipe[1] >= 0)
    close(inPipe[1]);
  close(outPipe[0]);
  int status = 0;
  // The wait is retried on EINTR. A child ended by a signal reports -1; for "sh -c 'exit 3'",
  // exitCode is 3.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

static std::string envOr(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string binDir() {
  return envOr("TARSEL_BIN_DIR", ".");
}
std::string testDataDir() {
  return envOr("TARSEL_TEST_DATA", ".");
}

const std::string& buildTestHome() {
  static const std::string home = TARSEL_BUILD_TEST_HOME;
  return home;
}

namespace {

// Why `folder` may not be removed; empty when it lies strictly below the
// build's test home once every link and ".." in it is resolved.
std::string refusalOf(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  // weakly_canonical resolves links and ".." in the part of the path that exists. For example,
  // home/link pointing to /tmp/x/share resolves to /tmp/x/share and is then refused.
  const fs::path home = fs::weakly_canonical(buildTestHome(), error);
  const fs::path target = error ? fs::path() : fs::weakly_canonical(folder, error);
  if (error)
    return "cannot resolve \"" + folder + "\": " + error.message();
  const fs::path below = target.lexically_relative(home);
  // With a home of /b/th, "/b/th/a" gives "a" and is accepted. "/b/th" gives "." and "/b" gives
  // "..", and both are refused. An empty result means the two paths cannot be related.
  if (below.empty() || below == "." || *below.begin() == "..")
    return "\"" + folder + "\" is not below the build's test home \"" + buildTestHome() + "\"";
  return {};
}

void refuse(const std::string& reason) {
  // ADD_FAILURE is non-fatal, so the calling test keeps running.
  ADD_FAILURE() << "Nothing was removed: " << reason
                << ". Run the test through CTest, which gives it a home below the build tree.";
}

} // namespace

bool liesBelowTestHome(const std::string& folder) {
  return refusalOf(folder).empty();
}

bool removeBelowTestHome(const std::string& folder) {
  if (const std::string reason = refusalOf(folder); !reason.empty()) {
    refuse(reason);
    return false;
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  // remove_all on a path that is absent reports no error, so a missing folder returns true.
  if (error)
    ADD_FAILURE() << "Cannot remove \"" << folder << "\": " << error.message();
  return !error;
}

bool namesFolderInTestHome(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path || !*path) {
    refuse(std::string(variable) + " is not set");
    return false;
  }
  if (const std::string reason = refusalOf(path); !reason.empty()) {
    refuse(std::string(variable) + " " + reason);
    return false;
  }
  return true;
}

void forgetEarlierSettingsAndData() {
  const char* const variables[] = {"TARSEL_REGISTRY_DIR", "XDG_DATA_HOME", "TARSEL_MACHINE_REGISTRY"};
  // All three are checked first, so one unset or outside variable leaves every folder untouched.
  for (const char* variable : variables)
    if (!namesFolderInTestHome(variable))
      return;
  for (const char* variable : variables)
    removeBelowTestHome(std::getenv(variable));
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is checked before the deadline, so a zero limit still checks once.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

} // namespace tarsel::test

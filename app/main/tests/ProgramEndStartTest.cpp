// A program in another process-id namespace (a sandbox on the same home) takes nothing of a writer that
// may still run, whose copies a start tells once it is gone; a notice nobody answered waits for the next.
#include "EndToEndSupport.h"

#include "platform/TemporaryFileName.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tarsel::endtoend::Child;

// unshare running what follows first in a process-id namespace with its own
// /proc (as root, else mapped to root); its end sends the program SIGTERM.
std::vector<std::string> inOwnPidNamespace(const std::string& what) {
  std::vector<std::string> argv = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"};
  if (::geteuid() != 0)
    argv.push_back("--map-root-user");
  argv.push_back(what);
  return argv;
}

TEST(ProgramStart, AProgramInAnotherPidNamespaceTakesNothingOfAWriterThatMayStillRunNorAnUnansweredNotice) {
  if (tarsel::test::runProgram(inOwnPidNamespace("true")).exitCode != 0)
    GTEST_SKIP() << "this user may not make a process-id namespace with its own /proc";
  // The program without cameras in a home of the test's own.
  const tarsel::endtoend::OffscreenRun offscreen;
  const tarsel::test::TempDir home;
  std::list<tarsel::test::ScopedEnv> environment;
  for (const auto& [name, path] : {std::pair{"HOME", ""},
                                   {"XDG_CONFIG_HOME", ".config"},
                                   {"XDG_DATA_HOME", "data"},
                                   {"TARSEL_REGISTRY_DIR", "registry"},
                                   {"TARSEL_RESCUE_SECOND_PLACE", "second"},
                                   {"CDSIM_CONFIG", "canon.ini"}})
    environment.emplace_back(name, home.file(path));
  tarsel::test::writeFile(home.file("canon.ini"), "[sdk]\n");
  const std::string program = tarsel::test::binDir() + "/Tarsel";
  const std::string rescue = home.file("data/Tarsel/Rescued pictures");
  const std::string second = home.file("second/Rescued pictures");
  const auto logs = [&](const std::string& text, Child& tarsel) {
    const auto found = [&] {
      return tarsel::test::readFile(home.file("Documents/Tarsel/ErrorLog.txt")).find(text);
    };
    tarsel::endtoend::waitUntil([&] { return found() != std::string::npos || tarsel.waitFor(0ms); }, 30s);
    return found() != std::string::npos;
  };

  // A writer that runs: a picture with its mark, a temporary copy, both changed after it started.
  Child writer(std::vector<std::string>{"sleep", "600"});
  const std::string machine = tarsel::platform::temporaryMachine();
  const std::string pid = std::to_string(writer.pid());
  std::filesystem::create_directories(rescue + "/.rescued-not-told");
  tarsel::test::writeFile(rescue + "/Live0001.JPG", "\xFF\xD8 in hand \xFF\xD9");
  tarsel::test::writeFile(rescue + "/.rescued-not-told/Live0001.JPG", machine + " " + pid + " 0\n10\n");
  const std::string temporary = rescue + "/.Live0002.JPG.tarsel-" + machine + "-" + pid + "-0-0.tmp";
  tarsel::test::writeFile(temporary, "\xFF\xD8 in hand \xFF\xD9");
  // What an older version left in the second place is all the sandboxed start tells.
  std::filesystem::create_directories(second);
  tarsel::test::writeFile(second + "/Older.JPG", "an older version's");
  tarsel::test::writeFile(second + "/.not-told", "");
  {
    Child sandbox(inOwnPidNamespace(program),
                  {"TARSEL_REMOTE_MAILSLOT=Tarsel-sandboxed-" + std::to_string(::getpid()),
                   "TARSEL_REMOTE_PORT=" + std::to_string(20000 + (::getpid() + 15000) % 30000)});
    ASSERT_TRUE(logs("1 picture that was not saved when Tarsel ended last time is waiting in the folder \"" +
                         second + "\".",
                     sandbox));
    // The program as this namespace numbers it, which the request ends once unshare is gone.
    const std::string id = std::to_string(sandbox.pid());
    const std::string children = tarsel::test::readFile("/proc/" + id + "/task/" + id + "/children");
    pid_t sandboxed = 0;
    std::from_chars(children.data(), children.data() + children.size(), sandboxed);
    ASSERT_TRUE(sandboxed > 0 && sandbox.signal(SIGKILL) && sandbox.waitFor(30s));
    EXPECT_TRUE(tarsel::endtoend::waitUntil([&] { return ::kill(sandboxed, 0) != 0; }, 30s));
  }
  EXPECT_TRUE(std::filesystem::exists(rescue + "/.rescued-not-told/Live0001.JPG") &&
              std::filesystem::exists(temporary));

  // Once the writer is gone, a start tells both, and the notice nobody answered again.
  ASSERT_TRUE(writer.signal(SIGKILL) && writer.waitFor(30s));
  Child tarsel(program);
  EXPECT_TRUE(
      logs("waiting: 2 in the folder \"" + rescue + "\" and 1 in the folder \"" + second + "\".", tarsel));
  tarsel::endtoend::expectCleanEndOnSigterm(tarsel);
}

} // namespace

// What a start tells of the pictures an earlier run left in the rescue
// folder: a start that ends before its notice was shown (a termination
// request during its question) leaves it to the next start; a program in
// another process-id namespace on the same home (a sandbox) takes nothing of
// a writer that may still run, and once that writer is gone a start tells
// its copies.
#include "EndToEndSupport.h"

#include "platform/TemporaryFileName.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tarsel::endtoend::Child;
using tarsel::endtoend::waitUntil;

constexpr auto kPatience = 30s;

// The program in a home of the test's own (settings, data and documents
// folders, second rescue place), without cameras.
class RescueStart {
public:
  RescueStart()
      : m_home("HOME", m_folder.path()), m_config("XDG_CONFIG_HOME", m_folder.file(".config")),
        m_data("XDG_DATA_HOME", m_folder.file("data")),
        m_registry("TARSEL_REGISTRY_DIR", m_folder.file("registry")),
        m_second("TARSEL_RESCUE_SECOND_PLACE", m_folder.file("second")),
        m_canon("CDSIM_CONFIG", m_folder.file("canon.ini")) {
    tarsel::test::writeFile(m_folder.file("canon.ini"), "[sdk]\n");
    std::filesystem::create_directories(rescueFolder() + "/.rescued-not-told");
  }

  std::string rescueFolder() const { return m_folder.file("data/Tarsel/Rescued pictures"); }
  std::string secondFolder() const { return m_folder.file("second/Rescued pictures"); }
  std::string log() const { return tarsel::test::readFile(m_folder.file("Documents/Tarsel/ErrorLog.txt")); }
  std::string program() const { return tarsel::test::binDir() + "/Tarsel"; }

  // A picture in the rescue folder whose mark names `writer`.
  void leave(const std::string& name, const std::string& writer) const {
    tarsel::test::writeFile(rescueFolder() + "/" + name, "\xFF\xD8 left \xFF\xD9");
    tarsel::test::writeFile(rescueFolder() + "/.rescued-not-told/" + name, writer + "\n10\n");
  }

  // Whether the log holds `text` `times` times before `program` ends, within the patience.
  bool logs(const std::string& text, Child& program, std::size_t times = 1) const {
    const auto count = [&] {
      const std::string all = log();
      std::size_t found = 0;
      for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
        ++found;
      return found;
    };
    waitUntil([&] { return count() >= times || program.waitFor(0ms); }, kPatience);
    return count() == times;
  }

private:
  tarsel::endtoend::OffscreenRun m_offscreen;
  tarsel::test::TempDir m_folder;
  tarsel::test::ScopedEnv m_home;
  tarsel::test::ScopedEnv m_config;
  tarsel::test::ScopedEnv m_data;
  tarsel::test::ScopedEnv m_registry;
  tarsel::test::ScopedEnv m_second;
  tarsel::test::ScopedEnv m_canon;
};

// `unshare` that runs the program as the first process of a process-id
// namespace of its own with its own /proc (as root, else mapped to root),
// which the namespace's end follows when the unshare process is killed.
std::vector<std::string> inOwnPidNamespace() {
  std::vector<std::string> argv = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"};
  if (::geteuid() != 0)
    argv.push_back("--map-root-user");
  return argv;
}

bool mayUnsharePids() {
  std::vector<std::string> argv = inOwnPidNamespace();
  argv.push_back("true");
  return tarsel::test::runProgram(argv).exitCode == 0;
}

TEST(ProgramStart, AStartEndedBeforeItsNoticeWasShownLeavesItToTheNextStart) {
  RescueStart run;
  run.leave("Earlier0001.JPG", tarsel::platform::temporaryMachine() + " 4194304 1");
  const std::string notice =
      "1 picture that was not saved when Tarsel ended last time is waiting in the folder \"" +
      run.rescueFolder() + "\"";
  for (std::size_t start = 1; start <= 2; ++start) {
    Child tarsel(run.program());
    ASSERT_TRUE(tarsel.started());
    ASSERT_TRUE(run.logs(notice, tarsel, start)) << run.log();
    // Nobody answers: the request closes the question and the program.
    tarsel::endtoend::expectCleanEndOnSigterm(tarsel);
    EXPECT_TRUE(std::filesystem::exists(run.rescueFolder() + "/.rescued-not-told/Earlier0001.JPG"));
  }
  EXPECT_TRUE(std::filesystem::exists(run.rescueFolder() + "/Earlier0001.JPG"));
}

TEST(ProgramStart, AProgramInAnotherPidNamespaceTakesNothingOfAWriterThatMayStillRun) {
  if (!mayUnsharePids())
    GTEST_SKIP() << "this user may not make a process-id namespace with its own /proc";
  RescueStart run;
  // A writer that runs: a picture with its mark, and a temporary copy (its last change after the writer's
  // start).
  Child writer(std::vector<std::string>{"sleep", "600"});
  ASSERT_TRUE(writer.started());
  const std::string machine = tarsel::platform::temporaryMachine();
  const std::string pid = std::to_string(writer.pid());
  run.leave("Live0001.JPG", machine + " " + pid + " 0");
  const std::string temporary =
      run.rescueFolder() + "/.Live0002.JPG.tarsel-" + machine + "-" + pid + "-0-0.tmp";
  tarsel::test::writeFile(temporary, "\xFF\xD8 in hand \xFF\xD9");
  // The sandboxed start tells only what an older version left in the second place.
  std::filesystem::create_directories(run.secondFolder());
  std::filesystem::permissions(run.secondFolder() + "/..", std::filesystem::perms::owner_all);
  std::filesystem::permissions(run.secondFolder(), std::filesystem::perms::owner_all);
  tarsel::test::writeFile(run.secondFolder() + "/Older.JPG", "an older version's");
  tarsel::test::writeFile(run.secondFolder() + "/.not-told", "");
  std::vector<std::string> sandboxed = inOwnPidNamespace();
  sandboxed.push_back(run.program());
  {
    Child sandbox(sandboxed, {"TARSEL_REMOTE_MAILSLOT=Tarsel-sandboxed-" + std::to_string(::getpid()),
                              "TARSEL_REMOTE_PORT=" + std::to_string(20000 + (::getpid() + 15000) % 30000)});
    ASSERT_TRUE(sandbox.started());
    ASSERT_TRUE(run.logs("in the folder \"" + run.secondFolder() + "\"", sandbox)) << run.log();
    EXPECT_EQ(run.log().find(run.rescueFolder() + "\""), std::string::npos) << run.log();
    // The program as this namespace numbers it, which the request ends once unshare is gone.
    const std::string id = std::to_string(sandbox.pid());
    const std::string children = tarsel::test::readFile("/proc/" + id + "/task/" + id + "/children");
    pid_t program = 0;
    std::from_chars(children.data(), children.data() + children.size(), program);
    ASSERT_GT(program, 0);
    ASSERT_TRUE(sandbox.signal(SIGKILL));
    ASSERT_TRUE(sandbox.waitFor(kPatience).has_value());
    EXPECT_TRUE(waitUntil([&] { return ::kill(program, 0) != 0; }, kPatience));
  }
  EXPECT_TRUE(std::filesystem::exists(run.rescueFolder() + "/.rescued-not-told/Live0001.JPG"));
  EXPECT_TRUE(std::filesystem::exists(temporary));

  // Once the writer is gone, a start tells both.
  ASSERT_TRUE(writer.signal(SIGKILL));
  ASSERT_TRUE(writer.waitFor(kPatience).has_value());
  Child tarsel(run.program());
  ASSERT_TRUE(tarsel.started());
  EXPECT_TRUE(run.logs("2 in the folder \"" + run.rescueFolder() + "\"", tarsel)) << run.log();
  tarsel::endtoend::expectCleanEndOnSigterm(tarsel);
}

} // namespace

#include "app/main/TerminationSignals.h"
#include "app/main/EndDeadline.h"
#include "app/saving/CopiesInFlight.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <unistd.h>

namespace {

using tarsel::program::TerminationSignals;

// Runs the event loop until `count` requests arrived or a generous deadline passed.
void waitForRequests(const std::vector<int>& requests, std::size_t count) {
  QDeadlineTimer deadline(10000);
  while (requests.size() < count && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void recordingHandler(int) {}

} // namespace

TEST(TerminationSignals, EachSignalBecomesOneRequestOnTheInterfaceThread) {
  // As a terminal starts the program; a run under nohup is the next case's.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  struct sigaction savedHup {};
  ASSERT_EQ(sigaction(SIGHUP, &byDefault, &savedHup), 0);
  TerminationSignals terminations;
  ASSERT_TRUE(terminations.isInstalled());
  std::vector<int> requests;
  // A request that may ask as its number, one that cannot as its negative.
  QObject::connect(
      &terminations, &TerminationSignals::terminationRequested,
      [&requests](int number, auto, bool mayAsk) { requests.push_back(mayAsk ? number : -number); });

  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGINT), 0);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  ASSERT_EQ(std::raise(SIGHUP), 0);
  waitForRequests(requests, 4);
  const std::vector<int> expected = {SIGTERM, -SIGINT, -SIGTERM, -SIGHUP};
  EXPECT_EQ(requests, expected);
  sigaction(SIGHUP, &savedHup, nullptr);
}

// The user-interface thread never reads the requests (as while it is inside
// a camera's call): the second one still sets the bound going, which ends
// the process with the program's status and names each copy in flight.
TEST(TerminationSignalsDeathTest, ASecondRequestThatNobodyReadsEndsTheProcessAndNamesTheCopiesInFlight) {
  const tarsel::test::TempDir home;
  const tarsel::test::ScopedEnv ownHome("HOME", home.path());
  const tarsel::test::ScopedEnv ownConfig("XDG_CONFIG_HOME", home.file(".config"));
  const std::string copy = home.file("Studio\x1b job0001.JPG");
  const auto heldThread = [&copy] {
    // A bound that never runs ends the test's process by this alarm instead.
    alarm(60);
    tarsel::program::EndDeadline deadline;
    deadline.SetExitStatus(3);
    tarsel::saving::CopiesInFlight::Begin(copy);
    tarsel::saving::CopiesInFlight::Written(tarsel::saving::CopiesInFlight::Begin(copy + "2"));
    TerminationSignals terminations([&deadline](auto arrived) { deadline.Start(arrived); });
    std::raise(SIGTERM);
    std::raise(SIGTERM);
    pause();
  };
  EXPECT_EXIT(heldThread(), testing::ExitedWithCode(3), "");
  const std::string log = tarsel::test::readFile(home.file("Documents/Tarsel/ErrorLog.txt"));
  const std::string named = "The rescued copy \"" + home.file("Studio\\x1b job0001.JPG");
  EXPECT_NE(log.find("before its windows reported the unsaved pictures rescued"), std::string::npos) << log;
  EXPECT_NE(log.find(named + "\" may be incomplete"), std::string::npos) << log;
  EXPECT_NE(log.find(named + "2\" is written but was not yet flushed"), std::string::npos) << log;
}

TEST(TerminationSignals, OneObjectAtATimeAndTheEarlierHandlersComeBack) {
  struct sigaction own {};
  own.sa_handler = recordingHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction savedTerm {};
  struct sigaction savedInt {};
  struct sigaction savedHup {};
  ASSERT_EQ(sigaction(SIGTERM, &own, &savedTerm), 0);
  ASSERT_EQ(sigaction(SIGINT, &own, &savedInt), 0);
  ASSERT_EQ(sigaction(SIGHUP, &own, &savedHup), 0);

  {
    TerminationSignals first;
    EXPECT_TRUE(first.isInstalled());
    TerminationSignals second;
    EXPECT_FALSE(second.isInstalled());

    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_NE(current.sa_handler, recordingHandler);
  }
  struct sigaction term {};
  struct sigaction interrupt {};
  struct sigaction hangUp {};
  sigaction(SIGTERM, nullptr, &term);
  sigaction(SIGINT, nullptr, &interrupt);
  sigaction(SIGHUP, nullptr, &hangUp);
  EXPECT_EQ(term.sa_handler, recordingHandler);
  EXPECT_EQ(interrupt.sa_handler, recordingHandler);
  EXPECT_EQ(hangUp.sa_handler, recordingHandler);

  // Once the first is gone, a new one installs again; a hang-up ignored
  // before (nohup) stays ignored.
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGHUP, &ignored, nullptr), 0);
  {
    TerminationSignals again;
    EXPECT_TRUE(again.isInstalled());
    sigaction(SIGHUP, nullptr, &hangUp);
    EXPECT_EQ(hangUp.sa_handler, SIG_IGN);
  }
  sigaction(SIGTERM, &savedTerm, nullptr);
  sigaction(SIGINT, &savedInt, nullptr);
  sigaction(SIGHUP, &savedHup, nullptr);
}

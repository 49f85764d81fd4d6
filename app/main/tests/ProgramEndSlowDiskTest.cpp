// A disk that never ends a flush holds no picture back: with every fsync of
// the rescue folder held for ever (its files, the folder itself and its
// marks' folder), a burst of Canon takes, or a bracketing series the
// camera's shutter button starts, puts every picture under its visible name,
// byte for byte what the camera delivered, a kill then keeps them all, and
// the next start tells how many wait.
#include "EndToEndSupport.h"
#include "HeldCanonPicture.h"

#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using tarsel::endtoend::Child;
using tarsel::endtoend::waitUntil;
using tarsel::test::visibleFilesIn;

using tarsel::endtoend::HeldCanonPicture;
using tarsel::endtoend::kPatience;

// The product with the Canon camera of the SDK stand-in and no automatic
// save: each picture waits in its window for the user's save and exists
// nowhere else. Every flush of the rescue folder is held (its files, the
// folder itself and its marks' folder), and a SIGUSR1 presses the camera's
// shutter button.
class StalledFlushRun : public HeldCanonPicture {
public:
  StalledFlushRun() {
    noAutomaticSave();
    holdTheCopiesFlush(true, true);
    withShutterButton();
  }
};

// Whether the program's remote receiver listens (its socket in the abstract
// namespace can be reached): its start-up has run, so its camera window holds
// the camera for good. A press while the window connects may be dropped.
bool receiverListens() {
  const std::string name = std::string(1, '\0') + std::getenv("TARSEL_REMOTE_MAILSLOT");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  name.copy(address.sun_path, sizeof address.sun_path);
  const int client = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  const bool listens =
      client >= 0 && ::connect(client, reinterpret_cast<const sockaddr*>(&address),
                               static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())) == 0;
  if (client >= 0)
    ::close(client);
  return listens;
}

// Presses the camera's shutter button (the program's preload takes SIGUSR1
// for it) once the program's start-up has run.
void pressShutterButton(Child& tarsel) {
  ASSERT_TRUE(waitUntil([&] { return receiverListens() || tarsel.waitFor(0ms); }, kPatience));
  ASSERT_TRUE(tarsel.signal(SIGUSR1));
}

// With every copy of `count` pictures whole under its visible name though not
// one flush of the folder returned: a kill keeps them all, and the next
// start, its disk well again, tells of them all.
void expectAKillToKeep(std::size_t count, Child& tarsel, StalledFlushRun& run) {
  EXPECT_TRUE(waitUntil([&] { return run.wholeCopies(count) || tarsel.waitFor(0ms); }, kPatience))
      << visibleFilesIn(run.rescueFolder()).size() << " copies; log:\n"
      << run.log();
  EXPECT_TRUE(std::filesystem::exists(run.folder("held")));
  ASSERT_TRUE(tarsel.signal(SIGKILL));
  const std::optional<int> status = tarsel.waitFor(kPatience);
  ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
  EXPECT_TRUE(run.wholeCopies(count)) << visibleFilesIn(run.rescueFolder()).size() << " copies";

  run.holdTheCopiesFlush(false);
  Child again(run.command(), run.environment());
  ASSERT_TRUE(again.started());
  const std::string notice = std::to_string(count) +
                             " pictures that were not saved when Tarsel ended last time are waiting in the "
                             "folder \"" +
                             run.rescueFolder() + "\"";
  EXPECT_TRUE(
      waitUntil([&] { return run.log().find(notice) != std::string::npos || again.waitFor(0ms); }, kPatience))
      << run.log();
  tarsel::endtoend::expectCleanEndOnSigterm(again);
  EXPECT_TRUE(run.wholeCopies(count));
}

} // namespace

TEST(ProgramEndSlowDisk,
     PicturesTakenWhileNoFlushReturnsAreOnDiskWholeAfterAKillAndTheNextStartTellsThemAll) {
  constexpr std::size_t kTakes = 6;
  StalledFlushRun run;
  Child tarsel(run.command(), run.environment());
  ASSERT_TRUE(tarsel.started());
  tarsel::endtoend::sendCapture(tarsel);
  ASSERT_TRUE(waitUntil([&] { return run.taken().size() == 1 || tarsel.waitFor(0ms); }, kPatience))
      << run.log();
  // Each next take as soon as the camera delivered the one before.
  for (std::size_t take = 2; take <= kTakes; ++take) {
    ASSERT_EQ(tarsel::test::runProgram({tarsel::test::binDir() + "/TarselRemote", "/CAPTURE"}).exitCode, 0);
    ASSERT_TRUE(waitUntil([&] { return run.taken().size() == take || tarsel.waitFor(0ms); }, kPatience))
        << run.log();
  }
  expectAKillToKeep(kTakes, tarsel, run);
}

TEST(ProgramEndSlowDisk,
     ABracketingSeriesTakenWhileNoFlushReturnsIsOnDiskWholeAfterAKillAndTheNextStartTellsIt) {
  constexpr std::size_t kPictures = 3;
  StalledFlushRun run;
  tarsel::endtoend::setRegistryValues(
      {{"SOFTWARE\\drevant\\Tarsel\\Options", "BraketingNumPics", "dword", std::to_string(kPictures)}});
  Child tarsel(run.command(), run.environment());
  ASSERT_TRUE(tarsel.started());
  pressShutterButton(tarsel);
  ASSERT_TRUE(waitUntil([&] { return run.taken().size() == kPictures || tarsel.waitFor(0ms); }, kPatience))
      << run.taken().size() << " pictures; log:\n"
      << run.log();
  expectAKillToKeep(kPictures, tarsel, run);
}

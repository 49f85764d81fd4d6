// The program as a user runs it without a display: it starts on the
// offscreen platform, takes a picture when TarselRemote sends /CAPTURE and
// ends cleanly on SIGTERM; once with one test camera (which records the take
// in a file), once as the product with two camera-link cameras of vesk-simd
// (which counts the pictures downloaded), and killed in the middle of a burst
// of takes that move their pictures to the file saver.
#include "EndToEndSupport.h"

#include "app/testsupport/VeskSimulator.h"
#include "env/CamStorageDir.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>

using namespace std::chrono_literals;
using tarsel::endtoend::Child;
using tarsel::endtoend::expectCleanEndOnSigterm;
using tarsel::endtoend::OffscreenRun;
using tarsel::endtoend::sendCapture;
using tarsel::endtoend::testProgram;
using tarsel::endtoend::waitUntil;

TEST(Program, RunsOffscreenTakesAPictureOnARemoteCaptureAndEndsCleanlyOnSigterm) {
  tarsel::test::forgetEarlierSettingsAndData();
  const OffscreenRun offscreen;
  const tarsel::test::TempDir folder;
  const std::string takes = folder.file("takes.txt");
  tarsel::test::ScopedEnv takeRecord("TARSEL_TEST_CAMERA_TAKES", takes);
  // The help window stays open beside the frame: the program still ends with it.
  tarsel::test::ScopedEnv openHelp("TARSEL_TEST_OPEN_HELP", std::string("1"));

  Child tarsel(testProgram());
  ASSERT_TRUE(tarsel.started());
  sendCapture(tarsel);

  // The camera records the take when it fires.
  ASSERT_TRUE(waitUntil([&] { return tarsel::test::readFile(takes) == "Test Camera 1 take 1\n"; }, 20s))
      << "no take recorded: \"" << tarsel::test::readFile(takes) << "\"";
  expectCleanEndOnSigterm(tarsel);
  EXPECT_EQ(tarsel::test::readFile(takes), "Test Camera 1 take 1\n");
}

// The two simulated models enabled for the program and accepted by the
// library, and the further registry values (key, name, type, value) set
// with tarselreg as a user's Options would.
// The simulator's set-up of the two models, after its daemon lines.
std::string twoCameraLinkCameras(const std::string& daemon) {
  return daemon + "[camera]\nmodel = XC-701\npictures = 0\n[camera]\nmodel = XC-702\npictures = 0\n";
}

void enableCameraLinkModels(const std::vector<std::vector<std::string>>& values) {
  const CCamConfigDir dataFolder;
  tarsel::test::writeFile(std::string(dataFolder.GetPath()) + "/BRANTEL_SDK3.4",
                          "[ACTIVE CAMERAS]\r\nXC-701=1\r\nXC-702=1\r\n");
  std::vector<std::vector<std::string>> all = {
      {"Software\\Brantel\\Vesk\\SupportedCamera", "Type_S", "sz", "XC-701,XC-702"}};
  all.insert(all.end(), values.begin(), values.end());
  tarsel::endtoend::setRegistryValues(all);
}

TEST(Program, DownloadsAPictureFromEachCameraLinkCameraOnARemoteCapture) {
  tarsel::test::forgetEarlierSettingsAndData();
  const OffscreenRun offscreen;
  const std::string bin = tarsel::test::binDir();
  enableCameraLinkModels({});
  const tarsel::test::TempDir folder;
  // Busy times run 20 times as fast: a capture takes 75 ms.
  tarsel::test::VeskSimulator simulator(bin + "/vesk-simd", folder.path(),
                                        twoCameraLinkCameras("speed = 20\n"));
  ASSERT_TRUE(simulator.ready());
  tarsel::test::ScopedEnv devices("VESK_DEVICE_DIR", simulator.deviceFolder());

  Child tarsel(bin + "/Tarsel");
  ASSERT_TRUE(tarsel.started());
  sendCapture(tarsel);
  ASSERT_TRUE(
      waitUntil([&] { return simulator.picturesRead(0) >= 1 && simulator.picturesRead(1) >= 1; }, 20s))
      << "pictures downloaded: " << simulator.picturesRead(0) << " and " << simulator.picturesRead(1);
  expectCleanEndOnSigterm(tarsel);
  // One take: one picture each.
  EXPECT_EQ(simulator.picturesRead(0), 1);
  EXPECT_EQ(simulator.picturesRead(1), 1);
  EXPECT_EQ(simulator.control("violations 0"), "ok 0");
  EXPECT_EQ(simulator.control("violations 1"), "ok 0");
}

TEST(Program, KilledDuringABurstOfTakesEveryPictureIsSavedOrStillOnItsCard) {
  tarsel::test::forgetEarlierSettingsAndData();
  const OffscreenRun offscreen;
  const std::string bin = tarsel::test::binDir();
  const tarsel::test::TempDir folder;
  const std::string root = folder.file("saved");
  const std::string options = "SOFTWARE\\drevant\\Tarsel\\Options";
  // Every take saved by the file saver, the pictures moved off the cards.
  enableCameraLinkModels({{options, "AutoSaveAfterTaking", "dword", "1"},
                          {options, "LeavePictureInCamera", "dword", "0"},
                          {options, "LastMethodOfSaving", "sz", "File"},
                          {options + "\\Saver\\FILE", "RootDir", "sz", root}});
  // The simulator writes every picture the program erases from a card to `kept`.
  const std::string kept = folder.file("kept");
  std::filesystem::create_directories(kept);
  // The simulator writes each under a hidden name first: only a visible one is whole.
  const auto keptFiles = [&] {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(kept))
      if (!entry.path().filename().string().starts_with('.'))
        paths.push_back(entry.path());
    return paths;
  };
  const auto erasedCount = [&] { return keptFiles().size(); };
  tarsel::test::VeskSimulator simulator(bin + "/vesk-simd", folder.path(),
                                        twoCameraLinkCameras("kept = " + kept + "\nspeed = 100\n"));
  ASSERT_TRUE(simulator.ready());
  tarsel::test::ScopedEnv devices("VESK_DEVICE_DIR", simulator.deviceFolder());

  // A burst of remote captures; the program is killed while they run, once
  // some pictures have been saved and erased.
  Child tarsel(bin + "/Tarsel");
  ASSERT_TRUE(tarsel.started());
  sendCapture(tarsel);
  for (int capture = 1; capture < 40 && erasedCount() < 4; ++capture)
    tarsel::test::runProgram({bin + "/TarselRemote", "/CAPTURE"});
  // On a busy machine the burst can be sent before the first save ended:
  // the kill waits for one, while the rest of the burst is still queued.
  const bool someErased = waitUntil([&] { return erasedCount() >= 1; }, 20s);
  ASSERT_TRUE(tarsel.signal(SIGKILL));
  ASSERT_TRUE(tarsel.waitFor(20s).has_value());
  ASSERT_TRUE(someErased) << "nothing was saved during the burst";

  // Every picture erased from a card is among the saved files, byte for byte.
  std::multiset<std::string> saved;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      saved.insert(tarsel::test::readFile(entry.path().string()));
  for (const std::filesystem::path& path : keptFiles())
    EXPECT_TRUE(saved.count(tarsel::test::readFile(path.string())))
        << path.filename() << " left its card unsaved";
}

// The end-to-end cases' run of the product with one Canon camera of the SDK
// stand-in whose pictures no card keeps, in a home of the test's own.
#pragma once

#include "EndToEndSupport.h"

#include "app/testsupport/RescuedCopies.h"
#include "platform/testsupport/TestSupport.h"
#include "savers/ftp/testsupport/FtpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace tarsel::endtoend {

inline constexpr std::chrono::seconds kPatience{30};

// A run of the product in a home of the test's own (settings, data and
// documents folders, second rescue place) with one Canon camera of the SDK stand-in, "Studio
// Canon" of owner "Main job", whose pictures the file saver saves into a
// folder below a plain file: every save fails and each picture stays held in
// its window. The SDK tap in the program keeps what the stand-in delivered.
class HeldCanonPicture {
public:
  explicit HeldCanonPicture(std::string target = {})
      : m_home("HOME", m_folder.path()), m_config("XDG_CONFIG_HOME", m_folder.file(".config")),
        m_data("XDG_DATA_HOME", m_folder.file("data")),
        m_registry("TARSEL_REGISTRY_DIR", m_folder.file("registry")),
        m_second("TARSEL_RESCUE_SECOND_PLACE", m_folder.file("second")) {
    std::filesystem::create_directories(m_folder.file("data"));
    std::filesystem::create_directories(m_folder.file("taken"));
    tarsel::test::writeFile(m_folder.file("plain"), "a file, no folder");
    tarsel::test::writeFile(m_folder.file("canon.ini"), "[camera]\nname = Studio Canon\nowner = Main job\n");
    const std::string options = "SOFTWARE\\drevant\\Tarsel\\Options";
    setRegistryValues({{options, "AutoSaveAfterTaking", "dword", "1"},
                       {options, "LastMethodOfSaving", "sz", "File"},
                       {options + "\\Saver\\FILE", "RootDir", "sz",
                        target.empty() ? m_folder.file("plain/saved") : target}});
  }

  // Saves after takes through the FTP saver to `server` as `user`, or none.
  void uploadTo(const tarsel::ftp::test::FtpTestServer& server, const std::string& user) {
    const std::string options = "SOFTWARE\\drevant\\Tarsel\\Options";
    const std::string ftp = options + "\\Saver\\FTP";
    setRegistryValues(
        {{options, "LastMethodOfSaving", "sz", "FTP"},
         {ftp, "Server", "sz", server.Address()},
         {ftp + "\\" + server.Address(), "RootDir", "sz", "pics"},
         {ftp + "\\" + server.Address(), "UserName", "sz", user},
         {ftp + "\\" + server.Address(), "Password", "sz", tarsel::ftp::test::FtpTestServer::kPassword}});
  }
  void noAutomaticSave() {
    setRegistryValues({{"SOFTWARE\\drevant\\Tarsel\\Options", "AutoSaveAfterTaking", "dword", "0"}});
  }

  std::string folder(const std::string& name) const { return m_folder.file(name); }
  std::string rescueFolder() const { return m_folder.file("data/Tarsel/Rescued pictures"); }
  std::string secondFolder() const { return m_folder.file("second/Rescued pictures"); }
  // The error log lives in the documents folder.
  std::string log() const { return tarsel::test::readFile(m_folder.file("Documents/Tarsel/ErrorLog.txt")); }
  // The SDK stand-in finds no camera.
  void withoutCanonCamera() { tarsel::test::writeFile(m_folder.file("canon.ini"), "[sdk]\n"); }

  // The program, put into `prefix` (a command that runs what follows it).
  std::vector<std::string> command(std::vector<std::string> prefix = {}) const {
    prefix.push_back(tarsel::test::binDir() + "/Tarsel");
    return prefix;
  }
  // From now on the program never returns from a flush of a rescued copy
  // (with `folders` too, nor from one of the rescue folder or its marks'
  // folder); the file "held" appears once one began.
  void holdTheCopiesFlush(bool hold, bool folders = false) {
    m_holdFlush = hold;
    m_holdFolders = folders;
  }
  // From now on a SIGUSR1 presses the camera's shutter button.
  void withShutterButton() { m_shutterButton = true; }
  std::vector<std::string> environment(std::vector<std::string> more = {}) const {
    more.push_back("LD_PRELOAD=" + tarsel::test::binDir() + "/libCDSDKTapPreload.so" +
                   (m_holdFlush ? std::string(" " TARSEL_FSYNC_HOLD_PRELOAD) : std::string()) +
                   (m_shutterButton ? std::string(" " TARSEL_SHUTTER_BUTTON_PRELOAD) : std::string()));
    if (m_holdFlush) {
      more.push_back(m_holdFolders ? "FSYNC_HOLD_MATCH=/Rescued pictures"
                                   : "FSYNC_HOLD_MATCH=/Rescued pictures/");
      more.push_back("FSYNC_HOLD_SEEN=" + m_folder.file("held"));
    }
    more.push_back("CDSDK_TAP_KEPT=" + m_folder.file("taken"));
    more.push_back("CDSIM_CONFIG=" + m_folder.file("canon.ini"));
#if defined(__SANITIZE_ADDRESS__)
    // The tap is preloaded ahead of the sanitizer's runtime.
    more.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
#endif
    return more;
  }

  // Takes a picture by remote capture and waits until its save failed and
  // its copy is in `folder`, whole.
  void takeAndWaitForTheCopy(Child& tarsel, const std::string& folder) {
    sendCapture(tarsel);
    ASSERT_TRUE(waitUntil(
        [&] {
          return !tarsel::test::wholeCopiesIn(folder).empty() || tarsel.waitFor(std::chrono::milliseconds(0));
        },
        kPatience))
        << "no copy in \"" << folder << "\"; log:\n"
        << log();
  }

  // The second place of a run started with it lies below a plain file:
  // nothing can be made there, nor beside it.
  std::string secondPlaceBelowAFile() const {
    return "TARSEL_RESCUE_SECOND_PLACE=" + m_folder.file("plain/second");
  }

  // Takes a picture whose copy cannot be written as it arrives (a file
  // stands where the rescue folder would be, and the run's second place is
  // secondPlaceBelowAFile), then clears the way: the picture is in its
  // window and only an end that rescues it puts it on disk.
  void takeWithoutACopy(Child& tarsel) {
    std::filesystem::create_directories(m_folder.file("data/Tarsel"));
    tarsel::test::writeFile(rescueFolder(), "in the way");
    sendCapture(tarsel);
    ASSERT_TRUE(waitUntil(
        [&] {
          return log().find("either:") != std::string::npos || tarsel.waitFor(std::chrono::milliseconds(0));
        },
        kPatience))
        << log();
    std::filesystem::remove(rescueFolder());
  }

  // The pictures the stand-in delivered, by their bytes.
  std::set<std::string> taken() const {
    std::set<std::string> bytes;
    for (const auto& [name, picture] : tarsel::test::visibleFilesIn(m_folder.file("taken")))
      if (name.ends_with(".jpg"))
        bytes.insert(picture);
    return bytes;
  }
  // Whether the rescue folder holds `count` files, each byte for byte a
  // different picture the stand-in delivered.
  bool wholeCopies(std::size_t count) const {
    const std::set<std::string> delivered = taken();
    const std::map<std::string, std::string> copies = tarsel::test::visibleFilesIn(rescueFolder());
    std::set<std::string> found;
    for (const auto& [name, bytes] : copies)
      if (delivered.count(bytes))
        found.insert(bytes);
    return copies.size() == count && found.size() == count;
  }

  // One picture in `folder`: named after its camera and number (and another
  // when that was taken), byte for byte one the camera delivered.
  void expectRescuedOnce(const std::string& folder) const {
    const std::set<std::string> delivered = taken();
    const std::map<std::string, std::string> rescued = tarsel::test::visibleFilesIn(folder);
    ASSERT_EQ(rescued.size(), 1u) << folder;
    EXPECT_TRUE(std::regex_match(rescued.begin()->first, std::regex(R"(Main job\d{4}( \(\d+\))?\.JPG)")))
        << rescued.begin()->first;
    EXPECT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered.count(rescued.begin()->second))
        << rescued.begin()->first << " is not what the camera made";
  }

  // The next start tells where the pictures wait (the error log keeps the
  // notice), then ends cleanly.
  void expectNextStartNames(const std::string& place) {
    Child again(command(), environment());
    ASSERT_TRUE(again.started());
    // A new notice: an earlier start may have logged one too (and one unanswered names its place again).
    const std::string notice = "in the folder \"" + place + "\"";
    const std::size_t earlier = log().rfind(notice) == std::string::npos ? 0 : log().rfind(notice) + 1;
    EXPECT_TRUE(waitUntil(
        [&] {
          return log().find(notice, earlier) != std::string::npos ||
                 again.waitFor(std::chrono::milliseconds(0));
        },
        kPatience))
        << log();
    expectCleanEndOnSigterm(again);
  }

private:
  OffscreenRun m_offscreen;
  tarsel::test::TempDir m_folder;
  tarsel::test::ScopedEnv m_home;
  tarsel::test::ScopedEnv m_config;
  tarsel::test::ScopedEnv m_data;
  tarsel::test::ScopedEnv m_registry;
  tarsel::test::ScopedEnv m_second;
  bool m_holdFlush = false;
  bool m_holdFolders = false;
  bool m_shutterButton = false;
};

} // namespace tarsel::endtoend

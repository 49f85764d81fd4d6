// However the program ends, a picture that exists only in it survives: a
// Canon picture (no card keeps it) is on disk, byte for byte what the camera
// delivered and under a name that tells its camera and number, after a kill
// while its upload is never confirmed or while it waits for the user's save,
// a hang-up, a kill that follows the close question, a display that goes
// away, a full disk, a rescue folder that cannot be written and a second
// place that another user holds; the next start names the folder it waits
// in, and a start while the program that wrote it runs does not. A second
// request ends the program within its bound though an ActiveX camera's take
// is in hand or every flush of a rescued copy is held. A kill between a
// copy's write and its flush finds it under its name; a gone writer's
// temporary copy is never deleted but told; a copy that changed under the
// program is written again at the close. A disk that never ends a flush
// holds no picture of a burst or a bracketing series back from a kill. A
// program in another process-id namespace takes nothing of a writer that may
// still run, and a notice nobody answered waits for the next start.
#include "EndToEndSupport.h"

#include "app/testsupport/RescuedCopies.h"
#include "platform/TemporaryFileName.h"
#include "platform/testsupport/TestSupport.h"
#include "savers/ftp/testsupport/FtpTestServer.h"
#include "sim/vantic/testsupport/SimProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

using namespace std::chrono_literals;
using tarsel::endtoend::Child;
using tarsel::endtoend::waitUntil;
using tarsel::test::readFile;
using tarsel::test::visibleFilesIn;
using tarsel::test::wholeCopiesIn;

constexpr auto kPatience = 30s;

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
    tarsel::endtoend::setRegistryValues({{options, "AutoSaveAfterTaking", "dword", "1"},
                                         {options, "LastMethodOfSaving", "sz", "File"},
                                         {options + "\\Saver\\FILE", "RootDir", "sz",
                                          target.empty() ? m_folder.file("plain/saved") : target}});
  }

  // Saves after takes through the FTP saver to `server` as `user`, or none.
  void uploadTo(const tarsel::ftp::test::FtpTestServer& server, const std::string& user) {
    const std::string options = "SOFTWARE\\drevant\\Tarsel\\Options";
    const std::string ftp = options + "\\Saver\\FTP";
    tarsel::endtoend::setRegistryValues(
        {{options, "LastMethodOfSaving", "sz", "FTP"},
         {ftp, "Server", "sz", server.Address()},
         {ftp + "\\" + server.Address(), "RootDir", "sz", "pics"},
         {ftp + "\\" + server.Address(), "UserName", "sz", user},
         {ftp + "\\" + server.Address(), "Password", "sz", tarsel::ftp::test::FtpTestServer::kPassword}});
  }
  void noAutomaticSave() {
    tarsel::endtoend::setRegistryValues(
        {{"SOFTWARE\\drevant\\Tarsel\\Options", "AutoSaveAfterTaking", "dword", "0"}});
  }

  std::string folder(const std::string& name) const { return m_folder.file(name); }
  std::string rescueFolder() const { return m_folder.file("data/Tarsel/Rescued pictures"); }
  std::string secondFolder() const { return m_folder.file("second/Rescued pictures"); }
  // The error log lives in the documents folder.
  std::string log() const { return readFile(m_folder.file("Documents/Tarsel/ErrorLog.txt")); }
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
    tarsel::endtoend::sendCapture(tarsel);
    ASSERT_TRUE(waitUntil([&] { return !wholeCopiesIn(folder).empty() || tarsel.waitFor(0ms); }, kPatience))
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
    tarsel::endtoend::sendCapture(tarsel);
    ASSERT_TRUE(waitUntil([&] { return log().find("either:") != std::string::npos || tarsel.waitFor(0ms); },
                          kPatience))
        << log();
    std::filesystem::remove(rescueFolder());
  }

  // The pictures the stand-in delivered, by their bytes.
  std::set<std::string> taken() const {
    std::set<std::string> bytes;
    for (const auto& [name, picture] : visibleFilesIn(m_folder.file("taken")))
      if (name.ends_with(".jpg"))
        bytes.insert(picture);
    return bytes;
  }
  // Whether the rescue folder holds `count` files, each byte for byte a
  // different picture the stand-in delivered.
  bool wholeCopies(std::size_t count) const {
    const std::set<std::string> delivered = taken();
    const std::map<std::string, std::string> copies = visibleFilesIn(rescueFolder());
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
    const std::map<std::string, std::string> rescued = visibleFilesIn(folder);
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
        [&] { return log().find(notice, earlier) != std::string::npos || again.waitFor(0ms); }, kPatience))
        << log();
    tarsel::endtoend::expectCleanEndOnSigterm(again);
  }

private:
  tarsel::endtoend::OffscreenRun m_offscreen;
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

// The wait status of a program that ends within the patience.
int endStatus(Child& tarsel) {
  const std::optional<int> status = tarsel.waitFor(kPatience);
  EXPECT_TRUE(status.has_value()) << "the program did not end";
  return status.value_or(-1);
}

// `unshare` running `script` (then the program) in a mount namespace of its
// own, as root may: what the script mounts goes away with the program.
std::vector<std::string> inPrivateMounts(const std::string& script, const std::string& where) {
  return {"unshare", "--mount", "--propagation", "private", "sh", "-ec", script + "\nshift\nexec \"$@\"",
          "sh",      where};
}

// A display of the test's own: Xvfb picks a free number and writes it to a pipe.
class XvfbDisplay {
public:
  static bool installed() { return tarsel::test::runProgram({"sh", "-c", "command -v Xvfb"}).exitCode == 0; }

  XvfbDisplay() : m_pipe(openPipe()), m_xvfb(command(m_pipe[1])) {
    ::close(m_pipe[1]);
    // Read to the line's end: Xvfb gives up when its newline finds the pipe closed.
    pollfd reading{m_pipe[0], POLLIN, 0};
    char c = 0;
    while (m_xvfb.started() && m_display.find('\n') == std::string::npos && ::poll(&reading, 1, 20000) == 1 &&
           ::read(m_pipe[0], &c, 1) == 1)
      m_display += c;
    ::close(m_pipe[0]);
    m_display = m_display.substr(0, m_display.find('\n'));
  }

  // The program's environment on this display; empty when Xvfb gave none.
  std::vector<std::string> environment() const {
    if (m_display.empty())
      return {};
    return {"DISPLAY=:" + m_display, "QT_QPA_PLATFORM=xcb"};
  }
  std::string name() const { return ":" + m_display; }
  // Kills the display server, as a crash of it would end it.
  bool end() { return m_xvfb.signal(SIGKILL) && m_xvfb.waitFor(kPatience).has_value(); }

private:
  static std::array<int, 2> openPipe() {
    std::array<int, 2> fds{-1, -1};
    if (::pipe2(fds.data(), O_CLOEXEC) == 0)
      ::fcntl(fds[1], F_SETFD, 0);
    return fds;
  }
  static std::vector<std::string> command(int fd) {
    return {"Xvfb", "-displayfd", std::to_string(fd), "-nolisten", "tcp", "-screen", "0", "800x600x24"};
  }

  std::array<int, 2> m_pipe;
  Child m_xvfb;
  std::string m_display;
};

// A window of the test's own that covers the whole screen and uncovers it
// again, over and over, from a thread of its own: every window below it
// repaints at each turn, so the program keeps writing to its connection.
class ScreenCover {
public:
  explicit ScreenCover(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr)) {
    // This connection dies with the server too: its last write must fail, not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (xcb_connection_has_error(m_connection))
      return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    const std::uint32_t values[] = {screen->black_pixel, 1};
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    m_turns = std::jthread([this, window](std::stop_token stop) {
      // A round trip per turn: the server is never flooded.
      while (!stop.stop_requested() && !xcb_connection_has_error(m_connection)) {
        xcb_map_window(m_connection, window);
        xcb_unmap_window(m_connection, window);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        ++m_count;
      }
    });
  }
  ~ScreenCover() {
    if (m_turns.joinable()) {
      m_turns.request_stop();
      m_turns.join();
    }
    xcb_disconnect(m_connection);
  }
  ScreenCover(const ScreenCover&) = delete;
  ScreenCover& operator=(const ScreenCover&) = delete;

  int turns() const { return m_count; }

private:
  xcb_connection_t* m_connection;
  std::atomic<int> m_count{0};
  std::jthread m_turns;
};

// Whether the running process `pid` has `signalNumber` in the signal set
// `set` of its status ("SigIgn:" ignored, "ShdPnd:" waiting to be taken).
bool signalIn(pid_t pid, const std::string& set, int signalNumber) {
  const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find(set);
  return at != std::string::npos &&
         (std::stoull(status.substr(at + 7, 24), nullptr, 16) >> (signalNumber - 1) & 1) != 0;
}

bool mayMount() {
  const tarsel::test::TempDir probe;
  std::vector<std::string> argv = inPrivateMounts("mount -t tmpfs tarsel-probe \"$1\"", probe.path());
  argv.push_back("true");
  return tarsel::test::runProgram(argv).exitCode == 0;
}

} // namespace

TEST(ProgramEnd, AHangUpRescuesLogsAndEnds) {
  HeldCanonPicture run;
  Child tarsel(run.command(), run.environment({run.secondPlaceBelowAFile()}));
  ASSERT_TRUE(tarsel.started());
  run.takeWithoutACopy(tarsel);
  ASSERT_TRUE(tarsel.signal(SIGHUP));
  const int status = endStatus(tarsel);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(run.log().find("hang-up (SIGHUP)"), std::string::npos) << run.log();
  EXPECT_NE(run.log().find("rescued to \"" + run.rescueFolder() + "/Main job0"), std::string::npos);
  run.expectRescuedOnce(run.rescueFolder());
  run.expectNextStartNames(run.rescueFolder());
}

TEST(ProgramEnd, AKillThatFollowsTheCloseQuestionFindsThePictureOnDisk) {
  HeldCanonPicture run;
  Child tarsel(run.command(), run.environment({run.secondPlaceBelowAFile()}));
  ASSERT_TRUE(tarsel.started());
  run.takeWithoutACopy(tarsel);
  // The picture goes to disk before the question the termination request
  // opens; nobody answers it; the kill comes.
  ASSERT_TRUE(tarsel.signal(SIGTERM));
  ASSERT_TRUE(waitUntil([&] { return run.log().find("asking about unsaved pictures") != std::string::npos; },
                        kPatience))
      << run.log();
  EXPECT_EQ(visibleFilesIn(run.rescueFolder()).size(), 1u);
  ASSERT_TRUE(tarsel.signal(SIGKILL));
  const int status = endStatus(tarsel);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  run.expectRescuedOnce(run.rescueFolder());
  run.expectNextStartNames(run.rescueFolder());
}

// The display server is killed while the program draws (a window of the
// test covers and uncovers the screen, and every repaint goes over the
// connection itself), at another moment of it in each round: a write to the
// dead connection fails instead of ending the process by SIGPIPE before
// the rescue.
TEST(ProgramEnd, ADisplayThatGoesAwayRescuesBeforeTheProcessEnds) {
  if (!XvfbDisplay::installed())
    GTEST_SKIP() << "Xvfb is not installed";
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    HeldCanonPicture run;
    XvfbDisplay display;
    ASSERT_FALSE(display.environment().empty()) << "Xvfb gave no display";

    std::vector<std::string> environment = display.environment();
    environment.push_back(run.secondPlaceBelowAFile());
    // Every picture of a window goes over the connection itself, not through
    // shared memory: the program writes to it for longer.
    environment.push_back("QT_XCB_NO_MITSHM=1");
    Child tarsel(run.command(), run.environment(environment));
    ASSERT_TRUE(tarsel.started());
    run.takeWithoutACopy(tarsel);
    EXPECT_TRUE(signalIn(tarsel.pid(), "SigIgn:", SIGPIPE));
    {
      const ScreenCover cover(display.name());
      ASSERT_TRUE(waitUntil([&] { return cover.turns() >= 20; }, kPatience));
      ASSERT_TRUE(display.end());
    }
    const int status = endStatus(tarsel);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(run.log().find("the display went away"), std::string::npos) << run.log();
    run.expectRescuedOnce(run.rescueFolder());
    if (round == 0)
      run.expectNextStartNames(run.rescueFolder());
  }
}

// An ActiveX camera (the camera simulator on its USB stand-in) takes a
// picture that stays unsaved in its window, then a second one whose action
// the camera finishes only after seconds. The close question is open and
// that take in hand when the second request comes: the process ends without
// waiting for the camera (its worker is left running, and the end unloads
// nothing it may still use), the first picture in the rescue folder.
TEST(ProgramEnd, ASecondRequestEndsWithinItsBoundThoughAnActiveXTakeIsInHand) {
  if (!XvfbDisplay::installed() || !tarsel::vantic::test::SimProcess::pythonAvailable())
    GTEST_SKIP() << "Xvfb or the camera simulator's python is not installed";
  HeldCanonPicture run;
  run.withoutCanonCamera();
  tarsel::endtoend::setRegistryValues(
      {{"SOFTWARE\\drevant\\Tarsel\\Options", "AutoSaveAfterTaking", "dword", "0"}});
  tarsel::test::writeFile(run.folder("vantic.json"),
                          R"({"picture_count": 0, "texts": {"22": "Studio Vantic", "27": "VC320"}})");
  tarsel::vantic::test::SimProcess vantic(
      {"--usb", run.folder("usb.sock"), "--config", run.folder("vantic.json")});
  ASSERT_TRUE(vantic.ready());
  ASSERT_EQ(tarsel::test::runProgram(
                {tarsel::test::binDir() + "/tarselregsvr", tarsel::test::binDir() + "/libLunet.so"})
                .exitCode,
            0);
  std::filesystem::create_directories(run.folder("data/Tarsel"));
  tarsel::test::writeFile(run.folder("data/Tarsel/BRANTEL_SDK2.0"), "[BRANTEL_SDK2.0]\r\nUSED=1\r\n");
  XvfbDisplay display;
  ASSERT_FALSE(display.environment().empty()) << "Xvfb gave no display";
  std::vector<std::string> environment = display.environment();
  environment.push_back("TARSEL_VANTIC_USB=sim:" + vantic.endpoint());
  for (const char* port : {"1", "2", "3", "4"})
    environment.push_back(std::string("TARSEL_VANTIC_COM") + port + "=" + run.folder("no-tty"));

  Child tarsel(run.command(), run.environment(environment));
  ASSERT_TRUE(tarsel.started());
  // The first picture is in its window once the camera erased it after its transfer.
  const auto erased = [&] {
    const tarsel::vantic::test::Json done = vantic.registers()["actions_done"];
    return std::any_of(done.items.begin(), done.items.end(),
                       [](const auto& action) { return action[0].integer() == 0; });
  };
  tarsel::endtoend::sendCapture(tarsel);
  ASSERT_TRUE(waitUntil([&] { return erased() || tarsel.waitFor(0ms); }, kPatience)) << run.log();
  vantic.fault("late-enq:5000@action=2");
  ASSERT_EQ(tarsel::test::runProgram({tarsel::test::binDir() + "/TarselRemote", "/CAPTURE"}).exitCode, 0);
  ASSERT_TRUE(
      waitUntil([&] { return vantic.registers()["state"]["busy_action"].integer() == 2; }, kPatience));
  ASSERT_TRUE(tarsel.signal(SIGTERM));
  ASSERT_TRUE(waitUntil([&] { return run.log().find("asking about unsaved pictures") != std::string::npos; },
                        kPatience))
      << run.log();
  ASSERT_TRUE(tarsel.signal(SIGTERM));
  const int status = endStatus(tarsel);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(run.log().find("it closes without asking"), std::string::npos) << run.log();
  EXPECT_NE(run.log().find("A camera worker did not stop within"), std::string::npos) << run.log();
  EXPECT_NE(run.log().find("Tarsel ends without unloading its savers"), std::string::npos) << run.log();
  const std::map<std::string, std::string> rescued = visibleFilesIn(run.rescueFolder());
  ASSERT_EQ(rescued.size(), 1u) << run.log();
  EXPECT_TRUE(std::regex_match(rescued.begin()->first, std::regex(R"(Studio Vantic\d{4}\.JPG)")))
      << rescued.begin()->first;
}

// Two requests while every flush of a rescued copy is held for ever: the process
// ends, the log names the copy where it tells of its flush, the picture is whole.
TEST(ProgramEnd, TwoRequestsWhileTheCopysFlushIsHeldEndTheProcessAndTheLogNamesTheCopy) {
  HeldCanonPicture run;
  run.noAutomaticSave();
  run.holdTheCopiesFlush(true);
  Child tarsel(run.command(), run.environment());
  tarsel::endtoend::sendCapture(tarsel);
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(run.folder("held")); }, kPatience)) << run.log();
  // The first request is taken before the second is sent: two that wait are one.
  ASSERT_TRUE(tarsel.signal(SIGTERM) &&
              waitUntil([&] { return !signalIn(tarsel.pid(), "ShdPnd:", SIGTERM); }, kPatience));
  ASSERT_TRUE(tarsel.signal(SIGTERM));
  const int status = endStatus(tarsel);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  run.expectRescuedOnce(run.rescueFolder());
  const std::string copy = "\"" + run.rescueFolder() + "/Main job";
  EXPECT_TRUE(std::regex_search(run.log(), std::regex("flush[^\n]*" + copy + "|" + copy + "[^\n]*flush")))
      << run.log();
}

TEST(ProgramEnd, AFullDiskOrARescueFolderThatCannotBeWrittenSendsThePictureToTheSecondPlace) {
  if (!mayMount())
    GTEST_SKIP() << "this user may not mount a file system in a mount namespace of its own";
  for (const bool fullDisk : {true, false}) {
    SCOPED_TRACE(fullDisk ? "a full disk of target and data folder" : "a read-only rescue folder");
    HeldCanonPicture run;
    const std::string data = run.folder("data");
    std::string script = "mount -t tmpfs -o ro,size=64k tarsel-read-only \"$1\"";
    std::string where = run.rescueFolder();
    std::string reason = "Read-only file system";
    if (fullDisk) {
      // Target and data folder on one small disk, filled before the program starts.
      tarsel::endtoend::setRegistryValues(
          {{"SOFTWARE\\drevant\\Tarsel\\Options\\Saver\\FILE", "RootDir", "sz", data + "/saved"}});
      script = "mount -t tmpfs -o size=256k tarsel-full \"$1\"\n"
               "mkdir -p \"$1/Tarsel\" \"$1/saved\"\n"
               "head -c 1048576 /dev/zero >\"$1/filler\" 2>/dev/null || true";
      where = data;
      reason = "No space left on device";
    } else {
      std::filesystem::create_directories(run.rescueFolder());
    }
    Child tarsel(run.command(inPrivateMounts(script, where)), run.environment());
    ASSERT_TRUE(tarsel.started());
    run.takeAndWaitForTheCopy(tarsel, run.secondFolder());
    tarsel::endtoend::expectCleanEndOnSigterm(tarsel);
    EXPECT_NE(run.log().find("could not be rescued to \"" + run.rescueFolder() + "\": " + reason),
              std::string::npos)
        << run.log();
    EXPECT_NE(run.log().find("rescued to \"" + run.secondFolder() + "/Main job0"), std::string::npos);
    run.expectRescuedOnce(run.secondFolder());
    // The second place is the user's own and nobody else's.
    struct stat place {};
    ASSERT_EQ(::lstat(run.folder("second").c_str(), &place), 0);
    EXPECT_EQ(place.st_uid, ::geteuid());
    EXPECT_EQ(place.st_mode & 0777, 0700u);
    // The mount went with the program: the next start names the second place.
    EXPECT_TRUE(visibleFilesIn(run.rescueFolder()).empty());
    run.expectNextStartNames(run.secondFolder());
  }
}

TEST(ProgramEnd, AKillAtAnyMomentFindsThePictureThatNoCardKeepsOnDiskAndOnlyALaterStartTellsOfIt) {
  enum class Way { UploadNeverConfirmed, NoAutomaticSave, SecondPlaceOfAnotherUser };
  for (const Way way : {Way::UploadNeverConfirmed, Way::NoAutomaticSave, Way::SecondPlaceOfAnotherUser}) {
    SCOPED_TRACE(way == Way::UploadNeverConfirmed ? "an upload the server never confirms"
                 : way == Way::NoAutomaticSave    ? "no automatic save"
                                                  : "a second place that another user holds");
    HeldCanonPicture run;
    std::optional<tarsel::ftp::test::FtpTestServer> server;
    std::string folder = run.rescueFolder();
    if (way == Way::UploadNeverConfirmed) {
      server.emplace(run.folder("ftp-server"));
      run.uploadTo(*server, "mute");
    } else if (way == Way::NoAutomaticSave) {
      run.noAutomaticSave();
    } else {
      // The data folder cannot take it; another user made the second place
      // first (as root: a folder of another owner; else a link to elsewhere).
      std::filesystem::create_directories(run.folder("data/Tarsel"));
      tarsel::test::writeFile(run.rescueFolder(), "in the way");
      std::filesystem::create_directory(run.folder("elsewhere"));
      if (::geteuid() == 0) {
        std::filesystem::create_directory(run.folder("second"));
        ASSERT_EQ(::chown(run.folder("second").c_str(), 4242, 4242), 0);
      } else {
        std::filesystem::create_directory_symlink(run.folder("elsewhere"), run.folder("second"));
      }
      folder = run.folder("second.");
    }
    Child tarsel(run.command(), run.environment());
    ASSERT_TRUE(tarsel.started());
    tarsel::endtoend::sendCapture(tarsel);
    // The copy is routine: its mark shows it, the log says nothing of it.
    // The kill comes once its bytes are all written.
    const auto written = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(run.folder(""))) {
        const std::string place = entry.path().filename().string().starts_with("second.")
                                      ? entry.path().string() + "/Rescued pictures"
                                      : folder;
        if (!wholeCopiesIn(place).empty())
          return true;
      }
      return false;
    };
    ASSERT_TRUE(waitUntil(written, kPatience)) << run.log();
    if (way != Way::SecondPlaceOfAnotherUser) {
      EXPECT_EQ(run.log().find("; it was rescued to"), std::string::npos) << run.log();
    }
    if (way == Way::UploadNeverConfirmed) {
      EXPECT_TRUE(
          waitUntil([&] { return server->CommandLog().find("STOR ") != std::string::npos; }, kPatience))
          << server->CommandLog();
    }
    if (way == Way::SecondPlaceOfAnotherUser) {
      // A private folder beside the taken one, and nothing of the other user's touched.
      std::vector<std::string> beside;
      for (const auto& entry : std::filesystem::directory_iterator(run.folder("")))
        if (entry.path().filename().string().starts_with("second."))
          beside.push_back(entry.path().string());
      ASSERT_EQ(beside.size(), 1u);
      struct stat place {};
      ASSERT_EQ(::lstat(beside[0].c_str(), &place), 0);
      EXPECT_EQ(place.st_uid, ::geteuid());
      EXPECT_EQ(place.st_mode & 07777, 0700u);
      EXPECT_TRUE(std::filesystem::is_empty(run.folder("elsewhere")));
      EXPECT_NE(run.log().find("the private folder \"" + beside[0] + "\" beside it"), std::string::npos);
      folder = beside[0] + "/Rescued pictures";
    } else {
      // A second program on the same data folder tells only of what a program
      // that is gone left (an older version's picture in the second place),
      // and leaves the running one's pictures and marks alone.
      std::filesystem::create_directories(run.secondFolder());
      std::filesystem::permissions(run.folder("second"), std::filesystem::perms::owner_all);
      std::filesystem::permissions(run.secondFolder(), std::filesystem::perms::owner_all);
      tarsel::test::writeFile(run.secondFolder() + "/Older.JPG", "an older version's");
      tarsel::test::writeFile(run.secondFolder() + "/.not-told", "");
      const std::string own = std::to_string(::getpid());
      Child second(
          run.command(),
          run.environment({"TARSEL_REMOTE_MAILSLOT=Tarsel-end-to-end-second-" + own,
                           "TARSEL_REMOTE_PORT=" + std::to_string(20000 + (::getpid() + 15000) % 30000)}));
      const std::string notice = "waiting in the folder \"";
      ASSERT_TRUE(
          waitUntil([&] { return run.log().find(notice + run.secondFolder() + "\". ") != std::string::npos; },
                    kPatience))
          << run.log();
      EXPECT_EQ(run.log().find(notice + folder), std::string::npos) << run.log();
      tarsel::endtoend::expectCleanEndOnSigterm(second);
      EXPECT_EQ(visibleFilesIn(folder + "/.rescued-not-told").size(), 1u);
    }
    ASSERT_TRUE(tarsel.signal(SIGKILL));
    const int status = endStatus(tarsel);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    run.expectRescuedOnce(folder);
    run.expectNextStartNames(folder);
  }
}

// A kill after a copy's bytes are written and before its flush returns: the
// picture is under its visible name, whole; a temporary copy that an earlier
// writer left ten minutes ago was told by the start and is still there after
// the take; the next start tells of both.
TEST(ProgramEnd, AKillBeforeTheCopysFlushFindsItUnderItsNameAndAGoneWritersTemporaryCopyIsToldNotDeleted) {
  HeldCanonPicture run;
  run.noAutomaticSave();
  run.holdTheCopiesFlush(true);
  const tarsel::test::ProcessResult gone = tarsel::test::runProgram({"sh", "-c", "echo $$"});
  const std::string leftover = run.rescueFolder() + "/.Earlier job0007.JPG.tarsel-" +
                               tarsel::platform::temporaryMachine() + "-" +
                               gone.out.substr(0, gone.out.find('\n')) + "-0-0.tmp";
  std::filesystem::create_directories(run.rescueFolder());
  const std::string earlier = std::string("\xFF\xD8 an earlier picture \xFF\xD9", 25);
  tarsel::test::writeFile(leftover, earlier);
  std::filesystem::last_write_time(leftover, std::filesystem::file_time_type::clock::now() - 10min);

  Child tarsel(run.command(), run.environment());
  ASSERT_TRUE(tarsel.started());
  tarsel::endtoend::sendCapture(tarsel);
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(run.folder("held")) || tarsel.waitFor(0ms); },
                        kPatience))
      << run.log();
  ASSERT_TRUE(tarsel.signal(SIGKILL));
  endStatus(tarsel);
  EXPECT_NE(
      run.log().find("1 picture that was not saved when Tarsel ended last time is waiting in the folder \"" +
                     run.rescueFolder() + "\""),
      std::string::npos)
      << run.log();
  // Nobody answered the notice: the copy keeps its name for the next start's.
  EXPECT_EQ(readFile(leftover), earlier);
  run.expectRescuedOnce(run.rescueFolder());
  run.holdTheCopiesFlush(false);
  run.expectNextStartNames(run.rescueFolder());
}

// A copy removed, overwritten in place or replaced by another file while
// the program runs: the close by two requests writes the picture again under
// a name no file has, leaves the other file alone and counts the picture.
TEST(ProgramEnd, ACopyThatIsNoLongerTheFileWrittenIsWrittenAgainAtTheCloseAndTheOtherFileStays) {
  for (const std::string way : {"removed", "overwritten", "replaced"}) {
    SCOPED_TRACE(way);
    HeldCanonPicture run;
    Child tarsel(run.command(), run.environment());
    ASSERT_TRUE(tarsel.started());
    tarsel::endtoend::sendCapture(tarsel);
    // The save failed: the log names the copy that stays.
    ASSERT_TRUE(
        waitUntil([&] { return run.log().find("is not saved yet; it was rescued to") != std::string::npos; },
                  kPatience))
        << run.log();
    const std::map<std::string, std::string> copies = visibleFilesIn(run.rescueFolder());
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = run.rescueFolder() + "/" + copies.begin()->first;
    const std::string other = "another program's " + way + " file";
    if (way == "removed") {
      std::filesystem::remove(copy);
    } else if (way == "overwritten") {
      tarsel::test::writeFile(copy, other);
    } else {
      tarsel::test::writeFile(run.folder("other"), other);
      std::filesystem::rename(run.folder("other"), copy);
    }
    ASSERT_TRUE(tarsel.signal(SIGTERM));
    ASSERT_TRUE(waitUntil(
        [&] { return run.log().find("asking about unsaved pictures") != std::string::npos; }, kPatience))
        << run.log();
    ASSERT_TRUE(tarsel.signal(SIGTERM));
    endStatus(tarsel);
    EXPECT_NE(run.log().find("is no longer the rescued copy written there; its picture is written again"),
              std::string::npos)
        << run.log();
    // Counted once, though the request and the frame's close both rescue.
    const std::string log = run.log();
    const std::size_t counted = log.find("unsaved pictures are on disk");
    EXPECT_NE(log.find("1 of 1 unsaved pictures are on disk"), std::string::npos) << log;
    EXPECT_EQ(log.find("unsaved pictures are on disk", counted + 1), std::string::npos) << log;
    if (way != "removed") {
      EXPECT_EQ(readFile(copy), other);
      std::filesystem::remove(copy);
    }
    run.expectRescuedOnce(run.rescueFolder());
  }
}

namespace {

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

TEST(ProgramStart, AProgramInAnotherPidNamespaceTakesNothingOfAWriterThatMayStillRunNorAnUnansweredNotice) {
  // unshare runs the program first in a process-id namespace with its own
  // /proc (as root, else mapped to root); its end sends the program SIGTERM.
  std::vector<std::string> sandboxed = {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child=SIGTERM"};
  if (::geteuid() != 0)
    sandboxed.push_back("--map-root-user");
  std::vector<std::string> probe = sandboxed;
  probe.push_back("true");
  if (tarsel::test::runProgram(probe).exitCode != 0)
    GTEST_SKIP() << "this user may not make a process-id namespace with its own /proc";
  HeldCanonPicture run;
  run.withoutCanonCamera();
  const std::string rescue = run.rescueFolder();
  const std::string second = run.secondFolder();
  const auto logs = [&](const std::string& text, Child& tarsel) {
    waitUntil([&] { return run.log().find(text) != std::string::npos || tarsel.waitFor(0ms); }, kPatience);
    return run.log().find(text) != std::string::npos;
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
    Child sandbox(
        run.command(sandboxed),
        run.environment({"TARSEL_REMOTE_MAILSLOT=Tarsel-sandboxed-" + std::to_string(::getpid()),
                         "TARSEL_REMOTE_PORT=" + std::to_string(20000 + (::getpid() + 15000) % 30000)}));
    ASSERT_TRUE(logs("1 picture that was not saved when Tarsel ended last time is waiting in the folder \"" +
                         second + "\".",
                     sandbox));
    // The program as this namespace numbers it, which the request ends once unshare is gone.
    const std::string id = std::to_string(sandbox.pid());
    const std::string children = tarsel::test::readFile("/proc/" + id + "/task/" + id + "/children");
    pid_t program = 0;
    std::from_chars(children.data(), children.data() + children.size(), program);
    ASSERT_TRUE(program > 0 && sandbox.signal(SIGKILL) && sandbox.waitFor(kPatience));
    EXPECT_TRUE(waitUntil([&] { return ::kill(program, 0) != 0; }, kPatience));
  }
  EXPECT_TRUE(std::filesystem::exists(rescue + "/.rescued-not-told/Live0001.JPG") &&
              std::filesystem::exists(temporary));

  // Once the writer is gone, a start tells both, and the notice nobody answered again.
  ASSERT_TRUE(writer.signal(SIGKILL) && writer.waitFor(kPatience));
  Child tarsel(run.command(), run.environment());
  EXPECT_TRUE(
      logs("waiting: 2 in the folder \"" + rescue + "\" and 1 in the folder \"" + second + "\".", tarsel));
  tarsel::endtoend::expectCleanEndOnSigterm(tarsel);
}

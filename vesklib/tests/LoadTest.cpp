// The built libVeskDLL.so as the main program uses it: loaded at run time
// with its own symbols kept local, every export bound by name, errors caught
// by type across the library boundary, talking to the vesk-simd daemon over
// its Unix sockets. This program does not link the library.
#include "TypeListFixture.h"

#include "platform/testsupport/TestSupport.h"
#include "vesklib/VeskDLL.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn is given this environment, so the daemon inherits the test's variables.
extern char** environ;

using tarsel::test::runProgram;
using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;
using tarsel::vesk::test::setTypeList;

namespace {

// Must stay in sorted order: the test compares it by equality against the sorted function names
// that nm reports, so an unsorted entry fails even when the export exists.
const std::vector<std::string> kExportNames = {
    "CameraReady",
    "Capture",
    "Connect",
    "DisConnect",
    "EraseAll",
    "EraseLast",
    "ErasePicture",
    "GetCameraProp",
    "GetCameraProp3",
    "GetCaptureProp",
    "GetCaptureProp3",
    "GetCustomValue",
    "GetCustomValue3",
    "GetExposureProp",
    "GetExposureProp3",
    "GetFirmwareVersion",
    "GetFolderProp",
    "GetFolderProp3",
    "GetIndex",
    "GetMemoryProp",
    "GetMemoryProp3",
    "GetPicTagProp",
    "GetPicTagProp3",
    "GetPicture",
    "GetPictureProp",
    "GetPictureProp3",
    "GetPreview",
    "GetPropCameraCount",
    "GetPropCameraID",
    "GetPropCameraTime",
    "GetPropConnectCamera",
    "GetPropElectricZoom",
    "GetPropExpoBias",
    "GetPropFileName",
    "GetPropFlash",
    "GetPropFocusMode",
    "GetPropFocusPosition",
    "GetPropFolderCount",
    "GetPropFolderName",
    "GetPropIndexSize",
    "GetPropIsoSpeed",
    "GetPropLCDBrightness",
    "GetPropMetering",
    "GetPropOpticalZoom",
    "GetPropPicCount",
    "GetPropPicSize",
    "GetPropPowerSaveCamera",
    "GetPropPowerSaveHost",
    "GetPropPowerSaveLCD",
    "GetPropProtect",
    "GetPropResolution",
    "GetPropWhiteBalance",
    "GetRemainCount",
    "InitControl",
    "Preview",
    "SetCaptureProp",
    "SetCaptureProp3",
    "SetCustomValue",
    "SetCustomValue3",
    "SetExposureProp",
    "SetExposureProp3",
    "SetLcdMode",
    "SetPropCameraID",
    "SetPropCameraTime",
    "SetPropCurrentPicture",
    "SetPropElectricZoom",
    "SetPropExpoBias",
    "SetPropFlash",
    "SetPropFocusMode",
    "SetPropFocusPosition",
    "SetPropFolderName",
    "SetPropFolderNo",
    "SetPropIsoSpeed",
    "SetPropLCDBrightness",
    "SetPropLed",
    "SetPropMetering",
    "SetPropOpticalZoom",
    "SetPropPowerSaveCamera",
    "SetPropPowerSaveHost",
    "SetPropPowerSaveLCD",
    "SetPropProtect",
    "SetPropResolution",
    "SetPropWhiteBalance",
    "UseDriveNames",
};

// The library is looked up beside the test binaries; dlopen uses this path and nm reads this same
// file.
std::string libraryPath() {
  return tarsel::test::binDir() + "/libVeskDLL.so";
}

std::string daemonPath() {
  return tarsel::test::binDir() + "/vesk-simd";
}

// The simulator daemon serving a temporary device folder until destroyed.
class Daemon {
public:
  explicit Daemon(std::vector<std::string> options) {
    // posix_spawn does no PATH search, so args[0] must be the full path from daemonPath().
    std::vector<std::string> argv = {daemonPath(), "--dir", m_dir.path()};
    argv.insert(argv.end(), options.begin(), options.end());
    // The char pointers point into argv's strings, which must outlive the posix_spawn call below.
    std::vector<char*> args;
    for (auto& a : argv)
      args.push_back(a.data());
    args.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&m_pid, args[0], nullptr, nullptr, args.data(), environ), 0);
    // Ready once it answers a command: it makes every device node before it
    // serves commands (the control device comes first, the cameras' after
    // it). The limit only stops a broken daemon from hanging the test; a
    // sanitizer build on a loaded machine can take many seconds to start it.
    m_ready = tarsel::test::waitUntil(
        [&] {
          // Both must hold: the control socket file exists, and a "ctl count" answer starts with
          // "ok" (rfind at position 0 is a prefix test).
          return std::filesystem::exists(m_dir.file("vesk-simd.control")) &&
                 runProgram({daemonPath(), "ctl", "--dir", m_dir.path(), "count"}).out.rfind("ok", 0) == 0;
        },
        std::chrono::seconds(60));
  }
  bool ready() const { return m_ready; }
  // The daemon is stopped and reaped before m_dir's own destructor removes the folder, because
  // members are destroyed after this body runs.
  ~Daemon() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
  }
  const std::string& dir() const { return m_dir.path(); }

  // One control command; the answer without its "ok ".
  std::string control(const std::vector<std::string>& command) {
    std::vector<std::string> argv = {daemonPath(), "ctl", "--dir", m_dir.path()};
    argv.insert(argv.end(), command.begin(), command.end());
    auto result = runProgram(argv);
    EXPECT_EQ(result.exitCode, 0);
    std::string out = result.out;
    // Trailing newlines and carriage returns are dropped, so a bare "ok" answer yields an empty
    // string rather than a one-character remainder.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
      out.pop_back();
    EXPECT_EQ(out.rfind("ok", 0), 0u) << out;
    // Three characters are skipped: "ok" and the space after it.
    return out.size() > 3 ? out.substr(3) : std::string();
  }

  std::vector<std::uint8_t> object(int slot, int number) {
    const std::string hex = control({"object", std::to_string(slot), std::to_string(number)});
    // Each two hex digits become one byte; an odd trailing digit is dropped by the halving, and a
    // non-hex pair makes std::stoi throw.
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
  }

private:
  TempDir m_dir;
  pid_t m_pid = -1;
  bool m_ready = false;
};

// The library loaded the way the main program loads it.
class Library {
public:
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than on
  // a later call; RTLD_LOCAL keeps the library's symbols out of the global namespace, so the test
  // reaches them only through dlsym.
  Library() { m_handle = ::dlopen(libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL); }
  ~Library() {
    if (m_handle)
      ::dlclose(m_handle);
  }
  bool loaded() const { return m_handle != nullptr; }
  void* symbol(const char* name) const { return ::dlsym(m_handle, name); }
  template <class F> F* get(const char* name) const { return reinterpret_cast<F*>(symbol(name)); }

private:
  void* m_handle = nullptr;
};

// decltype(::name) takes the function type from VeskDLL.h without odr-using the function, so the
// program still needs no link to the library; ASSERT_NE ends the test when the export is absent.
#define BIND(lib, name)                                                                                      \
  auto* name##_ = (lib).get<decltype(::name)>(#name);                                                        \
  ASSERT_NE(name##_, nullptr)

// The directory iterator holds its own descriptor while counting, but it does so on every call, so
// differences between counts stay exact.
std::size_t openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    ++count;
  return count;
}

// Shared by the callback thread and the test thread; lock guards calls and thread, and changed
// wakes the waiting test.
struct Completion {
  std::mutex lock;
  std::condition_variable changed;
  int calls = 0;
  std::thread::id thread;
};

// The notify is done under the lock, so the waiter cannot miss a completion that lands between its
// predicate check and its wait.
void onComplete(int, const VESK_PROGRESS*, void* context) {
  auto* c = static_cast<Completion*>(context);
  std::lock_guard guard(c->lock);
  ++c->calls;
  c->thread = std::this_thread::get_id();
  c->changed.notify_all();
}

} // namespace

TEST(LoadedLibrary, ExportsExactlyTheEightyFourFunctionsAndTheErrorClass) {
  const auto result = runProgram({"nm", "-D", "--defined-only", libraryPath()});
  ASSERT_EQ(result.exitCode, 0);
  std::vector<std::string> functions;
  std::vector<std::string> others;
  std::istringstream lines(result.out);
  std::string address, type, name;
  // Each defined dynamic symbol is read as three fields (address, type, name); type "T" marks a
  // function in the text section.
  while (lines >> address >> type >> name) {
    if (type == "T")
      functions.push_back(name);
    else
      others.push_back(name);
  }
  std::sort(functions.begin(), functions.end());
  EXPECT_EQ(functions, kExportNames);
  for (const auto& other : others)
    EXPECT_NE(other.find("CVeskNVError"), std::string::npos) << other;

  Library library;
  ASSERT_TRUE(library.loaded()) << ::dlerror();
  for (const auto& exportName : kExportNames)
    EXPECT_NE(library.symbol(exportName.c_str()), nullptr) << exportName;
}

TEST(LoadedLibrary, DrivesTheDaemonsCamerasAndThrowsErrorsTheProgramCatchesByType) {
  // The busy times run a hundred times as fast: the test is about the library, not the waits.
  Daemon daemon({"--cameras", "2", "--raw", "--disk", "--failing-node", "--speed", "100"});
  ASSERT_TRUE(daemon.ready());
  // The device directory is set before InitControl, so the library uses the socket back end
  // against this daemon's folder.
  ScopedEnv deviceDir("VESK_DEVICE_DIR", daemon.dir());
  setTypeList(HKEY_CURRENT_USER, std::string("XC-701"));
  Library library;
  ASSERT_TRUE(library.loaded()) << ::dlerror();
  BIND(library, InitControl);
  BIND(library, GetPropCameraCount);
  BIND(library, GetPropConnectCamera);
  BIND(library, Connect);
  BIND(library, DisConnect);
  BIND(library, GetPropFlash);
  BIND(library, SetPropCurrentPicture);
  BIND(library, GetPropPicSize);
  BIND(library, GetPicture);
  BIND(library, Capture);
  BIND(library, GetPropPicCount);
  BIND(library, CameraReady);

  // The program does not link the library, so the code under test runs only through these bound
  // pointers.
  EXPECT_EQ(InitControl_(), 0);
  EXPECT_EQ(GetPropCameraCount_(), 2);
  EXPECT_STREQ(GetPropConnectCamera_(1), "XC-701");
  try {
    // Only cameras 0 and 1 exist, so camera 5 is rejected with code 24.
    GetPropFlash_(5);
    ADD_FAILURE() << "no error";
  } catch (const CVeskNVError& error) {
    EXPECT_STREQ(error.what(), "VESK_BAD_CAM_NO");
    EXPECT_EQ(error.kind(), 0);
    EXPECT_EQ(error.code(), 24);
  }
  try {
    // Camera 0 exists but is not yet connected, which gives a different error from the one above.
    GetPropFlash_(0);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    // Also caught as the standard base class.
    EXPECT_STREQ(error.what(), "VESK_NOT_CONNECTED");
  }
  ASSERT_EQ(Connect_(0), 0);
  // The flash setting the library reports must match the daemon's own value for camera 0.
  EXPECT_EQ(GetPropFlash_(0), std::stoi(daemon.control({"get", "0", "7"})));

  // A picture arrives byte for byte as the card holds it.
  ASSERT_EQ(SetPropCurrentPicture_(0, 1), 0x06);
  const int jpegSize = GetPropPicSize_(0);
  // The daemon's own copy of the file serves as the reference for the byte-for-byte comparison.
  const auto card = daemon.object(0, 14);
  ASSERT_EQ(card.size(), static_cast<std::size_t>(jpegSize));
  std::vector<std::uint8_t> jpeg(static_cast<std::size_t>(jpegSize));
  EXPECT_EQ(GetPicture_(0, jpegSize, jpeg.data(), nullptr, nullptr), 1);
  EXPECT_TRUE(jpeg == card);

  // Unplugged in the middle of a download of the multi-megabyte raw file:
  // error 26, then back after re-enumeration.
  ASSERT_EQ(SetPropCurrentPicture_(0, 4), 0x06);
  const int size = GetPropPicSize_(0);
  ASSERT_GT(size, 4 * 1000 * 1000);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  // The fault is armed before the download starts, so it strikes partway through the transfer
  // rather than before it begins.
  daemon.control({"fault", "0", "unplug", "opcode=0xC2", "kind=6", "number=14", "skip=5"});
  try {
    GetPicture_(0, size, buffer.data(), nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const CVeskNVError& error) {
    EXPECT_STREQ(error.what(), "VESK_NOT_CONNECTED");
    EXPECT_EQ(error.code(), 26);
  }
  // DisConnect still succeeds on the camera that was unplugged.
  EXPECT_EQ(DisConnect_(0), 0);
  daemon.control({"plug", "0"});
  // Enumerating again after the plug finds both cameras.
  EXPECT_EQ(GetPropCameraCount_(), 2);
  ASSERT_EQ(Connect_(0), 0);
  ASSERT_EQ(SetPropCurrentPicture_(0, 4), 0x06);
  EXPECT_EQ(GetPicture_(0, size, buffer.data(), nullptr, nullptr), 1);
  // Only the first byte of the multi-megabyte raw file is checked; the JPEG download after it
  // shows that switching pictures still works after the fault.
  EXPECT_EQ(buffer[0], 'B');
  ASSERT_EQ(SetPropCurrentPicture_(0, 1), 0x06);
  EXPECT_EQ(GetPicture_(0, jpegSize, jpeg.data(), nullptr, nullptr), 1);
  EXPECT_TRUE(jpeg == card);

  // An asynchronous capture completes once, on its own thread.
  const int count = GetPropPicCount_(0);
  Completion completion;
  EXPECT_NE(Capture_(0, true, onComplete, &completion), 0);
  {
    std::unique_lock guard(completion.lock);
    // The predicate covers a callback that ran before the wait began and guards against spurious
    // wakeups; the 60 s bound keeps a lost callback from hanging the test.
    ASSERT_TRUE(
        completion.changed.wait_for(guard, std::chrono::seconds(60), [&] { return completion.calls > 0; }));
    EXPECT_NE(completion.thread, std::this_thread::get_id());
  }
  // The new picture is counted once the camera reports ready.
  EXPECT_EQ(CameraReady_(0), 1);
  EXPECT_EQ(GetPropPicCount_(0), count + 1);
  EXPECT_EQ(DisConnect_(0), 0);
  // The count is checked after DisConnect, so a second callback fired by the disconnect would also
  // fail the test.
  EXPECT_EQ(completion.calls, 1);

  // Connecting twice and enumerating again leaves no descriptor open.
  const std::size_t before = openDescriptors();
  ASSERT_EQ(Connect_(0), 0);
  // Connecting camera 0 a second time must not open another descriptor: the check below expects
  // two new ones for the two cameras.
  ASSERT_EQ(Connect_(0), 0);
  ASSERT_EQ(Connect_(1), 0);
  EXPECT_EQ(openDescriptors(), before + 2);
  EXPECT_EQ(GetPropCameraCount_(), 2);
  // Enumerating again must close the descriptors of both connections, bringing the count back to
  // its value before the connects.
  EXPECT_EQ(openDescriptors(), before);
  // The type list set at the start of the test is cleared before the test ends.
  setTypeList(HKEY_CURRENT_USER, std::nullopt);
}

// The main frame with the product's families, the Canon camera of the SDK
// stand-in of the build (named by TARSEL_CDSDK, as a test program does not
// live beside it) and two camera-link cameras of vesk-simd: pictures taken by
// command and by the remote-control program and saved by the file saver, the
// live preview opened and closed in a row, a camera unplugged during a
// transfer and plugged in again, and capture profiles saved and loaded.
#include "MainFrameTestSupport.h"

#include "app/cameras/canon/CanonCDWr.h"
#include "app/cameras/canon/CdSdkAbi.h"
#include "app/cameras/dialogs/CapturePropertiesDialog.h"
#include "app/core/ICameraHiLevel.h"
#include "app/core/ICapabilitiesCallback.h"
#include "app/core/ResString.h"
#include "app/frame/AutoTakePicturesDlg.h"
#include "app/frame/CameraTypesDialog.h"
#include "app/frame/CommandIds.h"
#include "app/frame/PreviewWnd.h"
#include "app/frame/SdkFamily.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/saving/RescueFolder.h"
#include "app/saving/SaveDllList.h"
#include "app/testsupport/RescuedCopies.h"
#include "app/testsupport/VeskSimulator.h"
#include "app/ui/DialogControls.h"
#include "app/ui/MessageQuestion.h"
#include "env/CamStorageDir.h"
#include "env/FacilityRegistry.h"
#include "hostapi/ICamSdkSettings.h"
#include "hostapi/ISaverSettings.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "platform/TemporaryFileName.h"
#include "platform/testsupport/TestSupport.h"
#include "remote/MailSlotAddress.h"
#include "sim/cdsdk/CdSimControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

using namespace std::chrono_literals;
using tarsel::frame::test::bytesOf;
using tarsel::frame::test::chooseInFileDialog;
using tarsel::frame::test::pumpFor;
using tarsel::frame::test::pumpUntil;
using tarsel::test::binDir;
using tarsel::test::readFile;
using tarsel::test::visibleFilesIn;
using tarsel::test::wholeCopiesIn;
namespace cmd = tarsel::frame::cmd;
namespace cdsdk = tarsel::cdsdk;

namespace {

constexpr auto kPatience = 60s;
constexpr unsigned long kProgramFacility = 0x102;

// The stand-in's first camera as the SDK shows it to any caller: a source
// handle of the test's own, for reading and changing its values while the
// family is idle.
class StandInCamera {
public:
  explicit StandInCamera(void* library) {
    auto* functions = reinterpret_cast<cdsdk::FnGetFunctions*>(dlsym(library, cdsdk::kGetFunctionsExport));
    m_table.slot[0] = cdsdk::kTableVersion;
    if (!functions || functions(&m_table) != 0)
      return;
    cdsdk::u32 list = 0;
    CanonSourceRecord record{};
    if (call<cdsdk::kEntrySourceEnumOpen>(cdsdk::kSourceEnumOption, &list) != 0)
      return;
    const bool found = call<cdsdk::kEntrySourceEnumNext>(list, &record) == 0;
    call<cdsdk::kEntrySourceEnumRelease>(list);
    record.word0 = cdsdk::kSourceRecordOpenWord;
    if (found)
      call<cdsdk::kEntrySourceOpen>(&record, &m_source);
  }
  ~StandInCamera() {
    if (m_source)
      call<cdsdk::kEntrySourceClose>(m_source);
  }
  StandInCamera(const StandInCamera&) = delete;
  StandInCamera& operator=(const StandInCamera&) = delete;

  bool open() const { return m_source != 0; }

  // Every value a capture profile carries, as "name=value" words.
  std::string values() {
    if (!open()) {
      ADD_FAILURE() << "the stand-in's camera could not be opened";
      return {};
    }
    cdsdk::u32 program = 0, bias = 0, flash = 0, second = 0, zoom = 0,
               quality = cdsdk::kImageFormatQualityPreset, size = 0;
    cdsdk::u16 aperture = 0, time = 0, balance = 0, distance = 0, iso = 0;
    std::uint8_t metering = 0;
    call<cdsdk::kEntryProgramMode>(m_source, &program, 0u);
    call<cdsdk::kEntryAperture>(m_source, &aperture, 0u);
    call<cdsdk::kEntryExposureTime>(m_source, &time, 0u);
    call<cdsdk::kEntryExposureBias>(m_source, &bias, 0u);
    call<cdsdk::kEntryWhiteBalance>(m_source, &balance, 0u);
    call<cdsdk::kEntryAfDistance>(m_source, &distance, 0u);
    call<cdsdk::kEntryFlash>(m_source, &flash, &second, 0u);
    call<cdsdk::kEntryZoomPosition>(m_source, &zoom);
    call<cdsdk::kEntryImageFormat>(m_source, &quality, &size, 0u);
    readParameter(cdsdk::kParamIso, &iso, sizeof iso);
    readParameter(cdsdk::kParamMetering, &metering, sizeof metering);
    const auto word = [](const char* name, unsigned value) {
      return std::string(name) + "=" + std::to_string(value) + " ";
    };
    return word("program", program) + word("aperture", aperture) + word("time", time) + word("bias", bias) +
           word("balance", balance) + word("distance", distance) + word("flash", flash) + word("zoom", zoom) +
           word("quality", quality) + word("size", size) + word("iso", iso) + word("metering", metering);
  }

  template <cdsdk::u32 Entry, class... A> cdsdk::u32 call(A... arguments) {
    auto* function = cdsdk::entry<Entry>(m_table);
    return function ? function(arguments...) : 0xFFFFu;
  }
  cdsdk::u32 source() const { return m_source; }

private:
  void readParameter(cdsdk::u32 id, void* value, cdsdk::u32 size) {
    call<cdsdk::kEntryReleaseControlRead>(m_source, id, &size, value);
  }

  CanonSdkFunctionTable m_table{};
  cdsdk::u32 m_source = 0;
};

class QuietLog : public _ICapabilitiesCallback {
public:
  bool LogLine(const char*) override { return true; }
  bool LogIndentedLine(const char*) override { return true; }
};

class MainFrameCanon : public tarsel::frame::test::FrameTest {
protected:
  // The program's own texts are registered at its start, as the application does.
  void SetUp() override {
    FrameTest::SetUp();
    RegisterFacility(kProgramFacility, TarselEnvMessageTable());
  }
  void TearDown() override {
    FrameTest::TearDown();
    UnregisterFacility(kProgramFacility);
    tarsel::frame::ReleaseFamilies(tarsel::frame::ProductFamilies());
    if (m_library) {
      EXPECT_EQ(m_sim.problemsText(), "") << m_sim.logText();
      dlclose(m_library);
    }
  }

  // Starts the frame over the product's families and waits for `windows` windows.
  CMainFrame& startWithWindows(MainFrameOptions options, std::size_t windows) {
    options.makeDeviceWatcher = {};
    CMainFrame& frame = start(options);
    EXPECT_TRUE(pumpUntil([&] { return frame.CameraWindows().size() == windows; }, kPatience));
    return frame;
  }

  // The Canon camera's window, once its status line came.
  CChildFrame* canonWindow() const {
    for (CChildFrame* each : m_frame->CameraWindows())
      if (dynamic_cast<CanonCD_Wr*>(each->GetCamera())) {
        EXPECT_TRUE(pumpUntil([&] { return each->PaneText(3).startsWith("AFD="); }, kPatience));
        return each;
      }
    return nullptr;
  }

  // "Take Picture" in the window; true when its picture count reached `count`.
  bool takeInWindow(CChildFrame* window, std::int32_t count) {
    window->ActivateInMdiClient();
    return m_frame->RunCommand(cmd::TakePicture) &&
           pumpUntil([&] { return window->GetHost()->GetPictureCount() == count && !window->IsBusy(); },
                     kPatience);
  }

  // The stand-in's bytes of its camera's last release.
  std::string lastPayload() const {
    std::string bytes(m_sim.payload(0, 0, nullptr, 0), '\0');
    m_sim.payload(0, 0, bytes.data(), bytes.size());
    return bytes;
  }

  // Automatic saves after a take into a folder that cannot be made: the
  // camera keeps no copy, so the window is the only place of each picture.
  MainFrameOptions savingWhereNothingCanBeSaved() {
    tarsel::test::writeFile(m_folder.file("plain"), "x");
    ITarselConfigSettings* user = nullptr;
    EXPECT_EQ(settings()->GetUserSettings(&user, false), 0);
    EXPECT_EQ(user->SetAutoSaveAfterTakingSingle(true), 0);
    EXPECT_EQ(user->SetLastMethodOfSaving("File"), 0);
    user->Release();
    ISaverSettings* saver = nullptr;
    EXPECT_EQ(settings()->GetSaverSettings("FILE", &saver, false), 0);
    EXPECT_EQ(saver->SetString("RootDir", (m_folder.file("plain") + "/saved").c_str()), 0);
    saver->Release();
    m_savers = std::make_unique<CSaveDllList>(0, binDir());
    MainFrameOptions options = optionsFor({});
    options.savers = m_savers.get();
    return options;
  }

  CdSimStats stats() const {
    CdSimStats counted{};
    m_sim.stats(&counted);
    return counted;
  }

  void* m_library = dlopen((binDir() + "/libCDSDK.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  const tarsel::cdsim::CdSimControls m_sim{m_library};
  tarsel::test::ScopedEnv m_sdk{"TARSEL_CDSDK", binDir() + "/libCDSDK.so"};
  const tarsel::test::TempDir m_folder;
  // Outlives the frame, which saves through it.
  std::unique_ptr<CSaveDllList> m_savers;
};

} // namespace

TEST_F(MainFrameCanon, TheCanonPictureIsTheStandInsAndAllThreeCamerasTakeByCommandAndRemotelyAndAreSaved) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  // The camera's clock stands at 2024-07-15 10:20:30.
  const std::int64_t clock = 1721038830;
  const std::string camera = "owner = Main job\nclock = " + std::to_string(clock) + "\n";
  ASSERT_EQ(m_sim.reset(("[sdk]\nchunk = 0\n[camera]\n" + camera).c_str()), 0);
  tarsel::frame::test::useVeskModels({"XC-701", "XC-702"});
  tarsel::test::VeskSimulator vesk(binDir() + "/vesk-simd", m_folder.path(),
                                   "speed = 20\n[camera]\nmodel = XC-701\n[camera]\nmodel = XC-702\n");
  ASSERT_TRUE(vesk.ready());
  const tarsel::test::ScopedEnv devices("VESK_DEVICE_DIR", vesk.deviceFolder());
  // The takes of all cameras are saved by the file saver, one folder per camera.
  const std::string root = m_folder.file("saved");
  {
    ITarselConfigSettings* user = nullptr;
    ASSERT_EQ(settings()->GetUserSettings(&user, false), 0);
    EXPECT_EQ(user->SetAutoSaveAfterTaking(true), 0);
    EXPECT_EQ(user->SetLastMethodOfSaving("File"), 0);
    EXPECT_EQ(user->SetCamNameUse(1), 0);
    user->Release();
    ISaverSettings* saver = nullptr;
    ASSERT_EQ(settings()->GetSaverSettings("FILE", &saver, false), 0);
    EXPECT_EQ(saver->SetString("RootDir", root.c_str()), 0);
    saver->Release();
  }
  m_savers = std::make_unique<CSaveDllList>(0, binDir());
  const std::string mailslot = "tarsel-canon-test-" + std::to_string(getpid());
  const tarsel::test::ScopedEnv name(tarsel::remote::kMailslotNameVariable, mailslot);
  MainFrameOptions options = optionsFor({});
  options.savers = m_savers.get();
  options.remoteControl = true;
  options.mailslot.socketName = mailslot;
  CMainFrame& frame = startWithWindows(options, 3);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Main job");
  EXPECT_EQ(window->PaneText(3), "AFD=Auto Z=5.8 LCD=Off");
  ASSERT_TRUE(takeInWindow(window, 1));
  EXPECT_EQ(bytesOf(window->GetHost()->GetPicture(0)), lastPayload());

  // "All Cameras Take Picture", then the remote-control program's capture:
  // each replaces the saved picture before it in the window.
  std::vector<std::string> taken;
  ASSERT_TRUE(frame.RunCommand(cmd::AllCamerasTakePicture));
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }, kPatience));
  taken.push_back(bytesOf(window->GetHost()->GetPicture(-1)));
  EXPECT_EQ(taken.back(), lastPayload());
  ASSERT_EQ(tarsel::test::runProgram({binDir() + "/TarselRemote", "/CAPTURE"}).exitCode, 0);
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 2; }, kPatience));
  taken.push_back(bytesOf(window->GetHost()->GetPicture(-1)));
  EXPECT_EQ(taken.back(), lastPayload());
  EXPECT_NE(taken[0], taken[1]);
  EXPECT_EQ(vesk.picturesRead(0), 2);
  EXPECT_EQ(vesk.picturesRead(1), 2);
  EXPECT_EQ(stats().releases, 3u);

  // Both takes' Canon pictures are saved whole, named by the owner text;
  // their date, as exiftool reads it, is the camera's clock at the take.
  const std::string folder = root + "/Main job";
  const auto saved = [&] {
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  ASSERT_TRUE(pumpUntil(
      [&] { return saved().size() == 2 && frame.SaveQueueLength() == 0 && frame.PaneText(3).isEmpty(); },
      kPatience))
      << testing::PrintToString(saved()) << testing::PrintToString(m_errors);
  EXPECT_EQ(saved(), (std::vector<std::string>{folder + "/Main job0001.JPG", folder + "/Main job0002.JPG"}));
  for (int take = 1; take <= 2; ++take) {
    const std::string path = saved()[static_cast<std::size_t>(take - 1)];
    EXPECT_TRUE(readFile(path) == taken[static_cast<std::size_t>(take - 1)]) << path;
    const std::string date = tarsel::test::runProgram({"exiftool", "-s3", "-DateTimeOriginal", path}).out;
    std::tm read{};
    ASSERT_NE(strptime(date.c_str(), "%Y:%m:%d %H:%M:%S", &read), nullptr) << date;
    const std::int64_t seconds = timegm(&read);
    EXPECT_GE(seconds, clock) << date;
    EXPECT_LT(seconds, clock + 120) << date;
  }
  EXPECT_EQ(m_errors, std::vector<std::string>{});
}

TEST_F(MainFrameCanon, TheCameraChosenAmongSeveralOpensAndOpensAgainWithoutAsking) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[camera]\nname = Other\nflags = 0x1C\n[camera]\nname = A\n[camera]\nname = B\n"), 0);
  // No choice from an earlier run.
  ICamSdkSettings* canon = nullptr;
  ASSERT_EQ(settings()->GetSdkSettings("CANON_CD", &canon, false), 0);
  canon->SetBool("UseCameraOfUserChoice", false);
  canon->Release();
  // Answers the selection dialog: the second entry, used every time.
  int asked = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    auto* list = dialog ? dialog->findChild<QComboBox*>("control2104") : nullptr;
    if (!list)
      return;
    ++asked;
    list->setCurrentIndex(1);
    dialog->findChild<QCheckBox*>("control2105")->setChecked(true);
    dialog->findChild<QPushButton*>("control1")->click();
  });
  answer.start(5);
  MainFrameOptions options = optionsFor({});
  options.makeDeviceWatcher = {};
  for (int run = 1; run <= 2; ++run) {
    CMainFrame& frame = start(options);
    ASSERT_TRUE(pumpUntil([&] { return frame.CameraWindows().size() == 1; }, 60s));
    CChildFrame* window = frame.CameraWindows().front();
    EXPECT_EQ(window->CameraName(), "Owner");
    EXPECT_STREQ(window->GetCamera()->GetModelName(), "B");
    EXPECT_EQ(asked, 1);
    // Its capture properties fill from the camera.
    window->ActivateInMdiClient();
    ASSERT_TRUE(frame.RunCommand(cmd::CaptureProperties));
    auto* properties = window->findChild<tarsel::dialogs::CCapturePropertiesDialog*>();
    ASSERT_TRUE(properties && pumpUntil([&] { return !properties->IsBusy(); }, 60s));
    EXPECT_GT(properties->findChild<QComboBox*>("control1021")->count(), 0);
    destroyFrame();
    tarsel::frame::ReleaseFamilies(tarsel::frame::ProductFamilies());
  }
  EXPECT_EQ(m_errors, std::vector<std::string>{});
}

TEST_F(MainFrameCanon, TheLivePreviewOpensAndClosesTwentyTimesAtThirtyFramesASecond) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset(nullptr), 0);
  m_sim.setFrameRate(30);
  CMainFrame& frame = startWithWindows(optionsFor({}), 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  window->ActivateInMdiClient();
  for (int round = 1; round <= 20; ++round) {
    ASSERT_TRUE(frame.RunCommand(cmd::ShowPreview));
    const QPointer<CPreviewWnd> preview = frame.PreviewWindow();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(pumpUntil([&] { return preview && preview->FramesPainted() >= 2; }, kPatience)) << round;
    // Closed, the window goes and the viewfinder stops.
    ASSERT_TRUE(frame.RunCommand(cmd::ShowPreview));
    ASSERT_TRUE(
        pumpUntil([&] { return !frame.PreviewWindow() && stats().runningViewfinders == 0; }, kPatience))
        << round;
  }
  const std::uint32_t frames = stats().framesDelivered;
  EXPECT_GE(frames, 40u);
  pumpFor(100ms); // time for a frame that should not come
  EXPECT_EQ(stats().framesDelivered, frames);
  EXPECT_EQ(stats().slowCallbacks, 0u);
  // The camera still takes a picture.
  ASSERT_TRUE(takeInWindow(window, 1));
  EXPECT_EQ(bytesOf(window->GetHost()->GetPicture(0)), lastPayload());
  EXPECT_EQ(m_errors, std::vector<std::string>{});
}

TEST_F(MainFrameCanon, AnUnpluggedCameraIsShownDisconnectedAtOnceAndTheReplugedCameraTakesAgain) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 512\n[camera]\n"), 0);
  CMainFrame& frame = startWithWindows(optionsFor({}), 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  // Without a camera the frame offers the camera types (cancelled).
  int offered = 0;
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<tarsel::frame::CameraTypesDialog*>(QApplication::activeModalWidget())) {
      ++offered;
      dialog->reject();
    }
  });
  cancel.start(5);
  // The item's record comes; its data does not: the camera is gone. The
  // failed take alone has the frame look for the camera again, with no
  // refresh asked for.
  m_sim.failAfter(cdsdk::kEntryReleasedItem, 1, cdsdk::kErrDeviceNotFound, 1);
  window->ActivateInMdiClient();
  ASSERT_TRUE(frame.RunCommand(cmd::TakePicture));
  ASSERT_TRUE(pumpUntil([&] { return !m_errors.empty() && !window->IsBusy(); }, kPatience));
  ASSERT_EQ(m_sim.unplug(0), 0);
  EXPECT_TRUE(pumpUntil([&] { return offered > 0 && !window->IsCameraConnected(); }, kPatience));
  EXPECT_EQ(frame.PaneText(1), QStringLiteral("0 Cameras"));
  pumpFor(300ms); // time for reports and refreshes that should not come
  EXPECT_EQ(offered, 1);
  const std::vector<std::string> told = {"Error: Device not found.(0x81070080)\n"};
  EXPECT_EQ(m_errors, told);
  EXPECT_EQ(window->GetHost()->GetPictureCount(), 0);
  // The error log has the family's entry for the lost transfer.
  const std::string log = readFile(std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt");
  EXPECT_NE(log.find("produced by CanonCD_Wr::TransferPicture"), std::string::npos) << log;

  // Plugged in again and refreshed, the same window takes a picture.
  ASSERT_EQ(m_sim.plug(0), 0);
  frame.RefreshCameras();
  ASSERT_TRUE(pumpUntil([&] { return window && window->IsCameraConnected(); }, kPatience));
  EXPECT_EQ(frame.CameraWindows(), std::vector<CChildFrame*>{window.data()});
  EXPECT_EQ(frame.PaneText(1), QStringLiteral("1 Cameras"));
  ASSERT_TRUE(takeInWindow(window, 1));
  EXPECT_EQ(bytesOf(window->GetHost()->GetPicture(0)), lastPayload());

  // Unplugged while idle, the SDK's removal event shows it gone.
  ASSERT_EQ(m_sim.unplug(0), 0);
  EXPECT_TRUE(pumpUntil([&] { return offered == 2 && !window->IsCameraConnected(); }, kPatience));
  EXPECT_EQ(frame.PaneText(1), QStringLiteral("0 Cameras"));
  cancel.stop();
  EXPECT_EQ(m_errors, told);
}

TEST_F(MainFrameCanon,
       PicturesWhoseSaveFailedStayInTheWindowAndOnDiskUntilTheUserSavesThemAndTakingStopsAtTheBound) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 0\n[camera]\n"), 0);
  const std::string rescue = tarsel::saving::RescueFolder::DefaultPath();
  MainFrameOptions options = savingWhereNothingCanBeSaved();
  options.child.heldPictureLimit = 2;
  CMainFrame& frame = startWithWindows(options, 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  std::vector<std::string> taken;
  for (std::int32_t count = 1; count <= 2; ++count) {
    ASSERT_TRUE(takeInWindow(window, count));
    taken.push_back(lastPayload());
    ASSERT_TRUE(pumpUntil([&] { return !m_errors.empty() && frame.SaveQueueLength() == 0; }, kPatience));
  }
  // Both saves failed: one box, both pictures held unsaved in the window.
  ASSERT_TRUE(pumpUntil([&] { return frame.PaneText(3).isEmpty(); }, kPatience));
  EXPECT_EQ(m_errors.size(), 1u) << testing::PrintToString(m_errors);
  EXPECT_EQ(window->GetHost()->GetHeldCount(), 2u);
  EXPECT_TRUE(window->HasUnsavedPictures());
  // Each is on disk (from the moment it came), named after its camera and the number its save had.
  ASSERT_TRUE(pumpUntil([&] { return wholeCopiesIn(rescue).size() == 2; }, kPatience));
  const std::map<std::string, std::string> copies = wholeCopiesIn(rescue);
  for (const auto& [name, bytes] : copies) {
    EXPECT_TRUE(name.starts_with("Owner0") && name.ends_with(".JPG")) << name;
    EXPECT_TRUE(std::find(taken.begin(), taken.end(), bytes) != taken.end()) << name;
  }

  // At the bound the window takes no more and says so.
  const std::size_t questions = m_questions.size();
  frame.RunCommand(cmd::TakePicture);
  EXPECT_FALSE(window->IsBusy());
  pumpFor(100ms);
  EXPECT_EQ(stats().releases, 2u);
  ASSERT_EQ(m_questions.size(), questions + 1);
  EXPECT_NE(m_questions.back().indexOf("could not be saved"), -1) << m_questions.back().toStdString();

  // Closing the window asks first; "Cancel" keeps it.
  m_answer = 2;
  EXPECT_FALSE(window->close());
  ASSERT_EQ(m_questions.size(), questions + 2);

  // The user browses to each picture and saves it: byte for byte what the
  // camera made. The first goes onto its own copy, whose place the log
  // names ("Yes" to replacing it); the second elsewhere.
  std::string ontoCopy;
  for (const auto& [name, bytes] : copies)
    if (bytes == taken[0])
      ontoCopy = rescue + "/" + name;
  QTimer replace;
  QObject::connect(&replace, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
      box->button(QMessageBox::Yes)->click();
  });
  replace.start(5);
  window->GetHost()->PreviousPicture();
  for (std::size_t picture = 0; picture < taken.size(); ++picture) {
    const std::string path = picture == 0 ? ontoCopy : m_folder.file("mine.JPG");
    QString started;
    chooseInFileDialog(path, &started);
    ASSERT_EQ(window->SaveCurrentPicture(), 0);
    EXPECT_TRUE(readFile(path) == taken[picture]) << path;
    window->GetHost()->NextPicture();
  }
  EXPECT_EQ(window->GetHost()->GetHeldCount(), 0u);
  EXPECT_FALSE(window->HasUnsavedPictures());
  EXPECT_EQ(m_errors.size(), 1u);
  // Saved: the copies are gone, but not the file the user saved where one
  // was; the marks went, so the next start tells of nothing.
  const std::map<std::string, std::string> saved = {{ontoCopy.substr(rescue.size() + 1), taken[0]}};
  EXPECT_TRUE(pumpUntil(
      [&] {
        return visibleFilesIn(rescue) == saved && std::filesystem::is_empty(rescue + "/.rescued-not-told");
      },
      kPatience));
}

TEST_F(MainFrameCanon, PicturesThatWaitForTheUsersSaveAreOnDiskAsTheyComeNumberedInTurnAndNoRemovesThem) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 0\n[camera]\n"), 0);
  const std::string rescue = tarsel::saving::RescueFolder::DefaultPath();
  const std::string logPath = std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt";
  const std::size_t logged = std::filesystem::exists(logPath) ? readFile(logPath).size() : 0;
  // No automatic save: the pictures wait for the user's, and the camera keeps no copy.
  CMainFrame& frame = startWithWindows(optionsFor({}), 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(takeInWindow(window, 1));
  const std::string first = lastPayload();
  ASSERT_TRUE(takeInWindow(window, 2));
  // Each is on disk as it comes, numbered as interactive saves one after the
  // other would name them.
  const std::map<std::string, std::string> expected = {{"Owner0000.JPG", first},
                                                       {"Owner0001.JPG", lastPayload()}};
  ASSERT_TRUE(pumpUntil([&] { return visibleFilesIn(rescue) == expected; }, kPatience));

  // A close request asks about them; "Cancel" keeps pictures and copies.
  std::vector<std::map<std::string, std::string>> whileAsked;
  const auto previous =
      tarsel::ui::SetAskUserHook([&](const QString&, tarsel::ui::Buttons, tarsel::ui::Icon) {
        whileAsked.push_back(visibleFilesIn(rescue));
        return whileAsked.size() == 1 ? tarsel::ui::IDCANCEL : tarsel::ui::IDNO;
      });
  frame.RequestClose(true);
  ASSERT_TRUE(pumpUntil([&] { return whileAsked.size() == 1; }, kPatience));
  pumpFor(100ms);
  EXPECT_TRUE(frame.isVisible());
  EXPECT_TRUE(whileAsked[0] == expected) << testing::PrintToString(whileAsked[0].size());
  EXPECT_TRUE(visibleFilesIn(rescue) == expected);

  // "No" at the next close: the user gave the pictures up, their copies and marks go too.
  EXPECT_TRUE(frame.close());
  tarsel::ui::SetAskUserHook(previous);
  ASSERT_EQ(whileAsked.size(), 2u);
  EXPECT_TRUE(whileAsked[1] == expected);
  EXPECT_TRUE(visibleFilesIn(rescue).empty());
  EXPECT_TRUE(std::filesystem::is_empty(rescue + "/.rescued-not-told"));
  // Routine copies, written and removed, are no news for the log.
  const std::string log = readFile(logPath);
  EXPECT_EQ(log.find("Owner0000.JPG", logged), std::string::npos) << log;
}

// The user-interface thread busy from the take's command on (a long redraw,
// a slow dialog): the picture's copy is on disk, whole, before that thread
// handles anything again.
TEST_F(MainFrameCanon, APicturesCopyIsOnDiskWholeWhileTheUserInterfaceThreadIsBusy) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 0\n[camera]\n"), 0);
  const std::string rescue = tarsel::saving::RescueFolder::DefaultPath();
  CMainFrame& frame = startWithWindows(optionsFor({}), 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  window->ActivateInMdiClient();
  const std::size_t releases = stats().releases;
  ASSERT_TRUE(frame.RunCommand(cmd::TakePicture));
  // This thread delivers no event until the copy is there.
  const bool onDisk = tarsel::test::waitUntil(
      [&] {
        const std::map<std::string, std::string> copies = visibleFilesIn(rescue);
        return stats().releases > releases && copies.size() == 1 && copies.begin()->second == lastPayload();
      },
      kPatience);
  EXPECT_TRUE(onDisk) << visibleFilesIn(rescue).size() << " copies";
  EXPECT_EQ(window->GetHost()->GetPictureCount(), 0);
  ASSERT_TRUE(
      pumpUntil([&] { return window->GetHost()->GetPictureCount() == 1 && !window->IsBusy(); }, kPatience));
  EXPECT_EQ(visibleFilesIn(rescue).size(), 1u);
}

// Pictures an earlier run left: the start says how many wait, where, how
// many may be incomplete, after its own question, and opens the folder on "Yes".
TEST_F(MainFrameCanon, TheNextStartTellsHowManyPicturesWaitAndWhereAfterItsOwnQuestionAndOpensTheFolder) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 0\n[camera]\n"), 0);
  const std::string rescue = tarsel::saving::RescueFolder::DefaultPath();
  std::filesystem::create_directories(rescue + "/.rescued-not-told");
  for (const std::string size : {"6", "100"}) {
    tarsel::test::writeFile(rescue + "/Owner" + size + ".JPG", "\xFF\xD8 cut");
    tarsel::test::writeFile(rescue + "/.rescued-not-told/Owner" + size + ".JPG",
                            tarsel::platform::temporaryMachine() + " 4194304 1\n" + size + "\n");
  }
  std::vector<QString> asked;
  const auto previous =
      tarsel::ui::SetAskUserHook([&](const QString& text, tarsel::ui::Buttons, tarsel::ui::Icon) {
        asked.push_back(text);
        return text.contains("Open the folder") ? tarsel::ui::IDYES : tarsel::ui::IDNO;
      });
  std::vector<QString> opened;
  MainFrameOptions options = optionsFor({});
  options.openFolder = [&](const QString& folder) { opened.push_back(folder); };
  startWithWindows(options, 1);
  ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); }, kPatience));
  tarsel::ui::SetAskUserHook(previous);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_FALSE(asked.front().contains("Open the folder")) << asked.front().toStdString();
  const QString folder = QString::fromStdString(rescue);
  EXPECT_TRUE(
      asked.back().startsWith("2 pictures that were not saved when Tarsel ended last time are waiting in "
                              "the folder \"" +
                              folder + "\". 1 of them may be incomplete."))
      << asked.back().toStdString();
  EXPECT_EQ(opened, std::vector<QString>{folder});
  EXPECT_TRUE(std::filesystem::exists(rescue + "/Owner100.JPG"));
}

TEST_F(MainFrameCanon, HeldPicturesAreAskedAboutDuringABoxAndRescuedWholeByASecondRequestDuringATimeLapse) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[sdk]\nchunk = 0\n[camera]\n"), 0);
  const std::string rescue = std::string(CCamConfigDir().GetPath()) + "/Rescued pictures";
  const MainFrameOptions options = savingWhereNothingCanBeSaved();
  CMainFrame& frame = startWithWindows(options, 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(takeInWindow(window, 1));
  std::multiset<std::string> taken = {lastPayload()};
  ASSERT_TRUE(pumpUntil([&] { return !m_errors.empty() && frame.SaveQueueLength() == 0; }, kPatience));

  // A close request while a dialog is open closes the dialog and asks; "Cancel" keeps everything.
  m_answer = tarsel::ui::IDCANCEL;
  const auto asked = [&](const QString& text) {
    return std::count_if(m_questions.begin(), m_questions.end(),
                         [&](const QString& q) { return q.contains(text); });
  };
  const QString question = QString::fromLatin1(CResString(61278).c_str());
  QTimer::singleShot(0, &frame, [&frame] { frame.RequestClose(true); });
  QDialog(&frame).exec();
  ASSERT_TRUE(pumpUntil([&] { return asked(question) == 1; }, kPatience));
  EXPECT_TRUE(frame.isVisible());
  EXPECT_EQ(window->GetHost()->GetHeldCount(), 1u);

  // A second request while a time-lapse series runs asks nothing: both
  // held pictures go to the rescue folder, byte for byte, under their names.
  QTimer poll;
  bool started = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CAutoTakePicturesDlg*>(QApplication::activeModalWidget());
    if (dialog && !std::exchange(started, true))
      dialog->findChild<QPushButton*>(tarsel::ui::ControlName(CAutoTakePicturesDlg::IDC_START))->click();
    else if (dialog && window->GetHost()->GetHeldCount() == 2 && !dialog->Errors().empty()) {
      // The series' list names the camera and the folder of the failed save.
      EXPECT_EQ(dialog->Errors().back().Camera(), window->CameraName().toStdString());
      EXPECT_EQ(dialog->Errors().back().Target(), m_folder.file("plain") + "/saved");
      frame.RequestClose(true);
    }
  });
  poll.start(5);
  frame.RunCommand(cmd::TimeLapse);
  poll.stop();
  taken.insert(lastPayload());
  ASSERT_TRUE(pumpUntil([&] { return !frame.isVisible(); }, kPatience));
  EXPECT_EQ(asked(question), 1) << testing::PrintToString(m_questions);
  std::multiset<std::string> rescued;
  for (const auto& entry : std::filesystem::directory_iterator(rescue))
    if (entry.path().filename().string()[0] != '.')
      rescued.insert(readFile(entry.path().string()));
  // Compared as a whole without printing the pictures' bytes.
  EXPECT_TRUE(rescued == taken) << rescued.size() << " rescued, " << taken.size() << " taken";
  const std::string log = readFile(std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt");
  EXPECT_NE(log.find("rescued to \"" + rescue), std::string::npos) << log;

  // Another start while their writer (this process) runs tells nothing of
  // them; a start after it ended does (the program's end-to-end cases).
  destroyFrame();
  m_questions.clear();
  start(optionsFor({}));
  pumpFor(50ms);
  EXPECT_EQ(asked(QString::fromStdString(rescue)), 0);
}

TEST_F(MainFrameCanon, ASavedProfileBringsTheCameraBackAndOneOfAnotherTypeAppliesNothing) {
  ASSERT_TRUE(m_sim.ok) << dlerror();
  ASSERT_EQ(m_sim.reset("[camera]\nprogram_mode = 4\naperture = 40\nexposure_time = 112\nwhite_balance = 2\n"
                        "af_distance = 3\nflash = 2\niso = 80\nmetering = 1\nzoom = 3\nimage_format = 2:1\n"),
            0);
  MainFrameOptions options = optionsFor({});
  CMainFrame& frame = startWithWindows(options, 1);
  const QPointer<CChildFrame> window = canonWindow();
  ASSERT_TRUE(window);
  // The camera's capabilities detected and stored, as the capability test
  // does, so that the profile carries its resolution too.
  auto* canon = dynamic_cast<CanonCD_Wr*>(window->GetCamera());
  ASSERT_TRUE(canon);
  QuietLog log;
  ASSERT_EQ(canon->ObtainCapabilitiesFromCamera(&log), 0);
  canon->SaveCapabilitiesToFile(nullptr);
  window->ActivateInMdiClient();
  const std::string profile = m_folder.file("canon.cpff");
  QString started;
  chooseInFileDialog(m_folder.file("canon"), &started);
  ASSERT_TRUE(frame.RunCommand(cmd::SaveCaptureSettings));
  ASSERT_TRUE(std::filesystem::exists(profile));

  // Every value changed on the camera behind the family's back.
  const auto change = [this](cdsdk::u32 flash) {
    StandInCamera camera(m_library);
    EXPECT_TRUE(camera.open());
    const cdsdk::u32 source = camera.source();
    const cdsdk::u16 iso = 72;
    const std::uint8_t metering = 4;
    EXPECT_EQ(camera.call<cdsdk::kEntrySetAperture>(source, cdsdk::u16{56}), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetExposureTime>(source, cdsdk::u16{96}), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetProgramMode>(source, 1u), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetWhiteBalance>(source, 5u), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetAfDistance>(source, 6u), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetFlash>(source, flash, cdsdk::kFlashSetOption), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetZoomPosition>(source, 7u), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntrySetImageFormat>(source, 3u, 0u, 0u), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntryReleaseControlWrite>(source, cdsdk::kParamIso, 2u, &iso), 0u);
    EXPECT_EQ(camera.call<cdsdk::kEntryReleaseControlWrite>(source, cdsdk::kParamMetering, 1u, &metering),
              0u);
    return camera.values();
  };
  const std::string saved = StandInCamera(m_library).values();
  EXPECT_NE(change(0), saved);

  // "Load Capture Settings" puts it back as it was saved.
  chooseInFileDialog(profile, &started);
  ASSERT_TRUE(frame.RunCommand(cmd::LoadCaptureSettings));
  EXPECT_EQ(StandInCamera(m_library).values(), saved);
  EXPECT_EQ(m_errors, std::vector<std::string>{});

  // The same profile saved by another type of camera, named on the command
  // line of a new start by the camera's former name "owner (model)", is
  // still found: refused, it changes nothing.
  std::string text = readFile(profile);
  const std::string type = "CamType=Sim Camera A";
  ASSERT_NE(text.find(type), std::string::npos) << text;
  text.replace(text.find(type), type.size(), "CamType=Sim Camera B");
  const std::string other = m_folder.file("other.cpff");
  tarsel::test::writeFile(other, text);
  const std::string changed = change(3);
  destroyFrame();
  options.arguments = {"Tarsel", QString::fromStdString("-CPFF=\"" + other + "\":\"Owner (Sim Camera A)\"")};
  startWithWindows(options, 1);
  ASSERT_TRUE(pumpUntil([&] { return !m_errors.empty(); }, kPatience));
  EXPECT_EQ(m_errors, std::vector<std::string>{
                          "Error: Capture Profile was saved for a different camera type.(0x81020007)\n"});
  EXPECT_EQ(StandInCamera(m_library).values(), changed);

  // Named by the camera's own name, the saved profile applies.
  destroyFrame();
  m_errors.clear();
  options.arguments = {
      "Tarsel",
      QString::fromStdString("-CPFF=\"" + other + "\":\"Owner (Sim Camera A)\"/\"" + profile + "\":Owner")};
  startWithWindows(options, 1);
  ASSERT_TRUE(canonWindow());
  EXPECT_EQ(StandInCamera(m_library).values(), saved);
  EXPECT_EQ(m_errors, std::vector<std::string>{});
}

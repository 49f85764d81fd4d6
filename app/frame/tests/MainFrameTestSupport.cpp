/*
 * Shared support for the main frame tests: a Gate that holds camera threads, timed fake cameras
 * and their family, helpers that answer modal dialogs by polling on 1 ms timers, registry setters,
 * and the FrameTest fixture. SetUp wipes earlier data and installs hooks that record message boxes
 * and questions instead of showing them. A case calls addFamily, then optionsFor with those
 * families, then start, which shows the frame and waits for its startup; destroyFrame and TearDown
 * undo this in reverse order.
 */
#include "MainFrameTestSupport.h"

#include "app/cameras/vesk/VeskLibrary.h"
#include "app/core/IConnectedCameras.h"
#include "app/core/TimeLapseSchedule.h"
#include "app/saving/RescueFolder.h"
#include "app/settings/TarselSettings.h"
#include "app/ui/MessageQuestion.h"
#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "env/TarselFileTime.h"
#include "hostapi/IPictureFromCamera.h"
#include "platform/reg/Registry.h"
#include "platform/testsupport/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <filesystem>
#include <thread>

namespace tarsel::frame::test {

// A closed gate makes every later Gate::wait block until open is called.
void Gate::close() {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_open = false;
}

// The lock is released before notify_all, so woken waiters can take it at once; notify_all wakes
// every camera waiting on the gate.
void Gate::open() {
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_open = true;
  }
  m_opened.notify_all();
}

void Gate::wait() {
  std::unique_lock<std::mutex> lock(m_lock);
  // The predicate returns at once when already open and protects against spurious wakeups.
  m_opened.wait(lock, [this] { return m_open; });
}

// The gate is copied under the lock and waited on outside it, so setPrepareGate never blocks
// behind a waiting camera, and the shared_ptr copy keeps the gate alive for the whole wait.
HRESULT TimedCamera::PrepareCapture(std::uint32_t value) {
  std::shared_ptr<Gate> gate;
  {
    const std::lock_guard<std::mutex> guard(m_gateLock);
    gate = m_gate;
  }
  if (gate)
    gate->wait();
  return FakeCamera::PrepareCapture(value);
}

void TimedCamera::setPrepareGate(std::shared_ptr<Gate> gate) {
  const std::lock_guard<std::mutex> guard(m_gateLock);
  m_gate = std::move(gate);
}

int TimedFamily::EnumerateCameras(HWND, IConnectedCameras* list) {
  // When the script's enter for enumeration returns true, or no list is given, the family reports
  // zero cameras.
  if (script().enter(tarsel::testcamera::FamilyOp::EnumerateCameras) || !list)
    return 0;
  const int count = GetCameraCount();
  for (int index = 0; index < count; ++index) {
    // The family's own tracker is private; these cameras count on their own.
    auto camera =
        std::make_unique<TimedCamera>(this, std::make_shared<tarsel::testcamera::FamilyTracker>(), index);
    // The setup hook runs before the camera is added, so its delays, sizes and gates apply from
    // the camera's first call.
    if (m_timedSetup)
      m_timedSetup(*camera);
    // release hands ownership of the camera to the list.
    list->Add(camera.release());
  }
  return count;
}

// Waits until the dialog has stopped running, or is idle with a next time after the fake clock,
// then moves the clock to that time so the next picture is due; returns false if the patience ran
// out.
bool moveClockToNextPicture(CAutoTakePicturesDlg& dialog, FakeClock& clock,
                            std::chrono::milliseconds patience) {
  const bool waiting = pumpUntil(
      [&] {
        return dialog.CurrentState() != CAutoTakePicturesDlg::State::Running ||
               (!dialog.IsTaking() && dialog.NextTime() > clock.now);
      },
      patience);
  // The clock moves only while the dialog still runs; a stopped dialog leaves it untouched.
  if (waiting && dialog.CurrentState() == CAutoTakePicturesDlg::State::Running)
    clock.now = dialog.NextTime();
  return waiting;
}

// Polls every 1 ms for the modal time-lapse dialog; the first time one is found it counts it,
// stops and deletes its own timer, and rejects the dialog.
void closeTimeLapseDialogWhenShown(int& opened) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &opened] {
    if (auto* dialog = qobject_cast<CAutoTakePicturesDlg*>(QApplication::activeModalWidget())) {
      ++opened;
      timer->stop();
      timer->deleteLater();
      dialog->reject();
    }
  });
  timer->start(1);
}

// `started` receives the folder the dialog opened in and must not be null; `title` is optional.
void chooseInFileDialog(const std::string& path, QString* started, QString* title) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, path, started, title] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      *started = dialog->directory().absolutePath();
      if (title)
        *title = dialog->windowTitle();
      dialog->selectFile(QString::fromStdString(path));
      static_cast<QDialog*>(dialog)->accept();
    }
  });
  timer->start(1);
}

// Recognises the dialog by its title and writes the folder into its first line edit, reporting
// that field's earlier text through `shown` when it is given.
void fillSeriesSaveDialog(const std::string& folder, QString* shown) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, folder, shown] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->windowTitle() != QStringLiteral("Save Whole Series"))
      return;
    timer->stop();
    timer->deleteLater();
    // The folder's field is the dialog's first.
    QLineEdit* field = dialog->findChildren<QLineEdit*>().front();
    if (shown)
      *shown = field->text();
    field->setText(QString::fromStdString(folder));
    dialog->accept();
  });
  timer->start(1);
}

std::int64_t utcTime(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::int64_t>(
      TarselFileTime(tarsel::core::CalendarTime(year, month, day, hour, minute, second)));
}

// Creates the options key if needed; the ASSERT returns from this void helper when it fails, and
// the 4-byte DWORD is stored as REG_DWORD.
void setUserOption(const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, tarsel::settings::kOptionsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  EXPECT_EQ(RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), 0);
  RegCloseKey(key);
}

void forgetProgramValue(const char* name) {
  HKEY key = nullptr;
  // A missing key means nothing to forget, and deleting a missing value is not checked, so both
  // pass silently.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, tarsel::settings::kProgramKey, 0, KEY_ALL_ACCESS, &key) != 0)
    return;
  RegDeleteValueA(key, name);
  RegCloseKey(key);
}

// Models {"A", "B"} give a selection file "[ACTIVE CAMERAS]\r\nA=1\r\nB=1\r\n" and the registry
// string "A,B"; the size plus one stores its terminating zero.
void useVeskModels(const std::vector<std::string>& models) {
  LoadVeskDll(tarsel::test::binDir() + "/libVeskDLL.so");
  std::string selection = "[ACTIVE CAMERAS]\r\n";
  std::string list;
  for (const std::string& model : models) {
    selection += model + "=1\r\n";
    list += (list.empty() ? "" : ",") + model;
  }
  tarsel::test::writeFile(std::string(CCamConfigDir().GetPath()) + "/BRANTEL_SDK3.4", selection);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Brantel\\Vesk\\SupportedCamera", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  EXPECT_EQ(RegSetValueExA(key, "Type_S", 0, REG_SZ, reinterpret_cast<const BYTE*>(list.c_str()),
                           static_cast<DWORD>(list.size() + 1)),
            0);
  RegCloseKey(key);
}

// Test data outlives each case, so SetUp wipes it and forgets the main window's place before
// building fresh settings.
void FrameTest::SetUp() {
  // A test's home outlives its run, and a program's cases share one when it
  // runs whole: no options, files or rescued pictures of an earlier case.
  tarsel::test::forgetEarlierSettingsAndData();
  tarsel::test::removeBelowTestHome(tarsel::saving::RescueFolder::DefaultSecondPlace());
  // Nor a main window's place: each frame starts as at a first start.
  forgetProgramValue("LastWinPlace");
  m_settings = new CTarselSettings();
  // Balanced by the Release in TearDown.
  m_settings->AddRef();
  // Message boxes are recorded in `m_errors` instead of shown, which is how the cases count
  // reported errors.
  SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, MessageBoxIcon) {
    m_errors.push_back(text);
  });
  // Questions are recorded in `m_questions` and answered with whatever the case put in `m_answer`.
  tarsel::ui::SetAskUserHook([this](const QString& text, tarsel::ui::Buttons, tarsel::ui::Icon) {
    m_questions.push_back(text);
    return m_answer;
  });
}

void FrameTest::TearDown() {
  // The frame goes first, so messages raised while it closes still reach the recording hooks.
  destroyFrame();
  tarsel::ui::SetAskUserHook({});
  SetMessageBoxHook({});
  m_settings->Release();
  m_settings = nullptr;
}

TimedFamily& FrameTest::addFamily(const std::string& name) {
  // Families are held through unique_ptr, so the returned reference stays valid as more are added.
  m_families.push_back(std::make_unique<TimedFamily>(name));
  return *m_families.back();
}

ITarselSettings* FrameTest::settings() const {
  return m_settings;
}

MainFrameOptions FrameTest::optionsFor(const std::vector<tarsel::testcamera::FakeCameraFamily*>& families) {
  MainFrameOptions options;
  for (tarsel::testcamera::FakeCameraFamily* family : families)
    options.families.push_back({family->GetSdkName(), [family](ITarselSettings*) { return family; }, [] {}});
  // Records the last watcher made and how many were made; destroyFrame clears the pointer once the
  // frame that owns the watcher is gone.
  options.makeDeviceWatcher = [this]() -> std::unique_ptr<IDeviceWatcher> {
    auto watcher = std::make_unique<FakeDeviceWatcher>();
    m_watcher = watcher.get();
    ++m_watchersMade;
    return watcher;
  };
  options.arguments = {"Tarsel"};
  options.remoteControl = false;
  options.mailslot.listenUdp = false;
  options.receiverStopDeadline = std::chrono::milliseconds(5000);
  // Cameras on a loaded machine may prepare slowly; a test of the barrier
  // itself sets a short one.
  options.takeBarrier = std::chrono::milliseconds(30000);
  options.child.hostStopDeadline = std::chrono::milliseconds(10000);
  options.child.hostStartWait = std::chrono::milliseconds(5000);
  // No battery check during a test.
  options.child.firstBatteryCheck = std::chrono::hours(1);
  options.child.batteryInterval = std::chrono::hours(1);
  return options;
}

CMainFrame& FrameTest::start(MainFrameOptions options) {
  m_frame = std::make_unique<CMainFrame>(m_settings, std::move(options));
  // The counters are connected before show, so signals sent during startup are counted too.
  QObject::connect(m_frame.get(), &CMainFrame::camerasRefreshed, [this] { ++m_refreshes; });
  QObject::connect(m_frame.get(), &CMainFrame::takeEnded, [this] { ++m_takesEnded; });
  m_frame->show();
  EXPECT_TRUE(pumpUntil([this] { return m_frame->StartupDone(); }));
  return *m_frame;
}

// Does nothing without a frame, so it can run both from a case and from TearDown.
void FrameTest::destroyFrame() {
  if (!m_frame)
    return;
  m_frame->close();
  m_frame.reset();
  m_watcher = nullptr;
  // Results of takes that ended with the frame find no receiver any more.
  pumpFor(std::chrono::milliseconds(20));
}

// Returns an empty string for a null picture or one without data.
std::string bytesOf(IPictureFromCamera* picture) {
  if (!picture || !picture->GetData())
    return {};
  return std::string(reinterpret_cast<const char*>(picture->GetData()), picture->GetDataSize());
}

} // namespace tarsel::frame::test

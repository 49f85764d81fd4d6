// The camera host with the test camera family: the status events of the
// jobs, their pictures, and stopping a worker that is idle, busy or stuck.
#include "app/host/ConnectedCameraHost.h"

#include "HostTestSupport.h"
#include "app/pictures/CamExtraCommand.h"
#include "env/BrantelTakeError.h"
#include "env/CamStorageDir.h"
#include "platform/Win32Error.h"
#include "platform/WorkerEnd.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace tarsel::host::test {
namespace {

using tarsel::test::waitUntil;
using testcamera::CameraOp;
using testcamera::FakeCamera;
using testcamera::FakeCameraFamily;

// Drops whether each record carried a picture, so the expected (code, argument) sequences compare
// as plain vectors.
std::vector<std::pair<std::int32_t, std::intptr_t>> statuses(const RecordingWindow& window) {
  std::vector<std::pair<std::int32_t, std::intptr_t>> out;
  for (const StatusRecord& record : window.log())
    out.emplace_back(record.code, record.argument);
  return out;
}

TEST(CameraHost, TakePostsStatusInOrderAndHandsThePictureToTheWindow) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  RecordingWindow window;
  CConnectedCameraHost host(owned.release());
  window.setHost(&host);
  ASSERT_TRUE(host.Start(&window, nullptr));
  EXPECT_NE(camera->statusSink(), nullptr);

  CCamExtraCommand command;
  command.SetOption(3);
  command.SetCommand(1, 250);
  host.QueueTakePicture(&command);
  // Waiting for either the result 0 or the failure 10000 lets a failing take end the wait instead
  // of running into pumpUntil's limit.
  ASSERT_TRUE(pumpUntil([&] { return window.has(0) || window.has(10000); }));

  // The camera's own transfer progress (3, 100) comes between the two texts
  // and the result.
  const std::vector<std::pair<std::int32_t, std::intptr_t>> expected = {
      {4, 32840}, {4, 32841}, {3, 100}, {0, 0}};
  EXPECT_EQ(statuses(window), expected);
  // Stops the test on a size mismatch, so the index loop and back() below never read past the log.
  ASSERT_EQ(window.log().size(), expected.size());
  for (std::size_t i = 0; i + 1 < window.log().size(); ++i)
    EXPECT_FALSE(window.log()[i].withPicture) << i;
  EXPECT_TRUE(window.log().back().withPicture);

  ASSERT_EQ(host.GetPictureCount(), 1);
  IPictureFromCamera* picture = host.GetPicture();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetDataSize(), camera->pictureBytes(1).size());
  // Attached because SetCommand made GetCommand return true, which is TakePicture's only test for
  // passing the command to the picture.
  ASSERT_NE(picture->GetExtraCommand(), nullptr);
  std::int32_t first = 0;
  std::int32_t second = 0;
  EXPECT_TRUE(picture->GetExtraCommand()->GetCommand(&first, &second));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 250);

  EXPECT_EQ(camera->lastCaptureValue(), 3u);
  EXPECT_EQ(camera->lastTransferFlags(), 3u);
  // Each take calls PausePreview twice and matches its one Connect with one DisConnect, so the
  // connection depth is back at 0.
  EXPECT_EQ(camera->script().calls(CameraOp::PausePreview), 2);
  EXPECT_EQ(camera->script().calls(CameraOp::Connect), 1);
  EXPECT_EQ(camera->script().calls(CameraOp::DisConnect), 1);
  EXPECT_EQ(camera->connectDepth(), 0);
}

TEST(CameraHost, FailedTakeDisconnectsResumesThePreviewAndPostsTheCode) {
  constexpr HRESULT kCode = static_cast<HRESULT>(0x81040005u);
  struct Row {
    CameraOp failing;
    std::vector<std::pair<std::int32_t, std::intptr_t>> expected;
  };
  // Each row fails one camera call once. The failure code follows the last text posted before that
  // call: Connect and Capture come before the downloading text, and TransferPicture comes after
  // it.
  const Row rows[] = {
      {CameraOp::Capture, {{4, 32840}, {10000, kCode}}},
      {CameraOp::TransferPicture, {{4, 32840}, {4, 32841}, {10000, kCode}}},
      // A connection that fails throws, as the families' counted ones do.
      {CameraOp::Connect, {{4, 32840}, {10000, kCode}}},
  };
  // A fresh family, camera, window and host for every row, so one row's scripted failure cannot
  // reach the next.
  for (const Row& row : rows) {
    FakeCameraFamily family;
    std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
    FakeCamera* camera = owned.get();
    camera->script().failNext(row.failing, kCode);
    RecordingWindow window;
    CConnectedCameraHost host(owned.release());
    window.setHost(&host);
    ASSERT_TRUE(host.Start(&window, nullptr));
    host.QueueTakePicture(nullptr);
    ASSERT_TRUE(pumpUntil([&] { return window.has(0) || window.has(10000); }));
    EXPECT_EQ(statuses(window), row.expected) << static_cast<int>(row.failing);
    // Even after a failure the preview calls and the connection are balanced, and no picture is
    // added to the series.
    EXPECT_EQ(camera->script().calls(CameraOp::PausePreview), 2);
    EXPECT_EQ(camera->connectDepth(), 0);
    EXPECT_EQ(host.GetPictureCount(), 0);
  }
}

TEST(CameraHost, DownloadLeavesThePreviewAloneAndReportsCodeSix) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  RecordingWindow window;
  CConnectedCameraHost host(owned.release());
  window.setHost(&host);
  ASSERT_TRUE(host.Start(&window, nullptr));

  // The index reaches the camera unchanged, so the stored picture 2 arrives as TST_0002.JPG.
  host.QueueDownload(2);
  ASSERT_TRUE(pumpUntil([&] { return window.has(6) || window.has(10000); }));
  ASSERT_FALSE(window.log().empty());
  // The only text posted is the downloading one: a download posts no taking text.
  EXPECT_EQ(window.log().front().code, 4);
  EXPECT_EQ(window.log().front().argument, 32841);
  EXPECT_EQ(window.log().back().code, 6);
  EXPECT_TRUE(window.log().back().withPicture);
  ASSERT_EQ(host.GetPictureCount(), 1);
  EXPECT_STREQ(host.GetPicture()->GetFileName(), "TST_0002.JPG");

  // A stored picture that does not exist: the camera's answer 1 is a failure.
  host.QueueDownload(99);
  ASSERT_TRUE(pumpUntil([&] { return window.has(10000); }));
  EXPECT_EQ(window.log().back().argument, 1);
  // DownloadPicture only connects, so no preview call is made across both downloads.
  EXPECT_EQ(camera->script().calls(CameraOp::PausePreview), 0);
  EXPECT_EQ(camera->connectDepth(), 0);
  EXPECT_EQ(host.GetPictureCount(), 1);
}

TEST(CameraHost, StartReportsAFailedInitialisationAndStillRunsJobs) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  owned->script().failNext(CameraOp::InitCameraObject, E_FAIL);
  RecordingWindow window;
  CConnectedCameraHost host(owned.release());
  EXPECT_FALSE(host.Start(&window, nullptr));
  EXPECT_FALSE(host.Start(&window, nullptr)) << "a second start is refused";
  // setHost is not called here; the test only needs the take's code 0 to show that the worker runs
  // after the failed start.
  host.QueueTakePicture(nullptr);
  EXPECT_TRUE(pumpUntil([&] { return window.has(0); }));
}

TEST(CameraHost, ACameraCallRunsOnTheWorkerAfterEarlierJobsAndAnswersOnlyALiveReceiver) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  // The 30 ms capture delay keeps the take running while the three calls are queued, so their
  // order behind it is tested.
  camera->script().setDelay(CameraOp::Capture, 30ms);
  RecordingWindow window;
  CConnectedCameraHost host(owned.release());
  window.setHost(&host);
  ASSERT_TRUE(host.Start(&window, nullptr));
  // Recorded so that a call which ran on this thread reports -1 instead of the capture count.
  const std::thread::id ui = std::this_thread::get_id();
  // What the calls saw, written on the worker.
  struct Seen {
    std::mutex lock;
    std::vector<int> values;
    void add(int value) {
      const std::lock_guard<std::mutex> guard(lock);
      values.push_back(value);
    }
    std::vector<int> get() {
      const std::lock_guard<std::mutex> guard(lock);
      return values;
    }
  };
  // Shared and locked because the worker writes it inside the calls while this thread reads it.
  auto seen = std::make_shared<Seen>();
  std::vector<HRESULT> answers;
  host.QueueTakePicture(nullptr);
  // The call finds the take done before it, and runs on the worker.
  EXPECT_TRUE(host.QueueCameraCall(
      [camera, ui, seen] {
        seen->add(std::this_thread::get_id() != ui ? camera->script().calls(CameraOp::Capture) : -1);
      },
      &window, [&](HRESULT code) { answers.push_back(code); }));
  // A call that throws answers its receiver with the thrown code.
  EXPECT_TRUE(host.QueueCameraCall([] { ThrowError(static_cast<HRESULT>(0x81040005u)); }, &window,
                                   [&](HRESULT code) { answers.push_back(code); }));
  // The receiver is deleted before the worker answers: its call still runs (seen gets 2), but its
  // answer, code + 1, must never arrive.
  auto gone = std::make_unique<QObject>();
  EXPECT_TRUE(host.QueueCameraCall([seen] { seen->add(2); }, gone.get(),
                                   [&](HRESULT code) { answers.push_back(code + 1); }));
  gone.reset();
  EXPECT_TRUE(pumpUntil([&] { return answers.size() == 2 && seen->get().size() == 2; }));
  // Gives a late answer to the deleted receiver time to show up before the counts are checked.
  pumpFor(20ms);
  EXPECT_EQ(seen->get(), (std::vector<int>{1, 2}));
  EXPECT_EQ(answers, (std::vector<HRESULT>{0, static_cast<HRESULT>(0x81040005u)}));
  host.Stop();
  // Once the host has stopped, a new call is refused.
  EXPECT_FALSE(host.QueueCameraCall([] {}, &window, {}));
}

TEST(CameraHost, QueuedJobsAtStopAreDroppedUnrun) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  const int serial = camera->serial();
  // The 150 ms capture delay holds the first take in Capture while three more jobs wait behind it.
  camera->script().setDelay(CameraOp::Capture, 150ms);
  RecordingWindow window;
  auto host = std::make_unique<CConnectedCameraHost>(owned.release());
  ASSERT_TRUE(host->Start(&window, nullptr));
  for (int i = 0; i < 3; ++i)
    host->QueueTakePicture(nullptr);
  host->QueueDownload(1);
  // The worker runs on its own thread, so no event pumping is needed to see its first capture.
  ASSERT_TRUE(waitUntil([&] { return camera->script().calls(CameraOp::Capture) == 1; }));

  // Destroying the host stops its worker and deletes the camera exactly once.
  host.reset();
  EXPECT_EQ(family.camerasDestroyed(), 1);
  EXPECT_EQ(family.timesDestroyed(serial), 1);
  pumpFor(20ms);
  // The running take ended without reaching the closed window; nothing else ran.
  for (const StatusRecord& record : window.log())
    EXPECT_EQ(record.code, 4);
}

TEST(CameraHost, StopDuringATakeEndsWithoutHang) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  camera->script().setDelay(CameraOp::TransferPicture, 100ms);
  RecordingWindow window;
  // The 5000 ms stop deadline is far longer than the 100 ms transfer.
  auto host = std::make_unique<CConnectedCameraHost>(owned.release(), 5000ms);
  ASSERT_TRUE(host->Start(&window, nullptr));
  host->QueueTakePicture(nullptr);
  ASSERT_TRUE(waitUntil([&] { return camera->script().calls(CameraOp::TransferPicture) == 1; }));
  // The worker ended with its transfer, well inside the deadline: not abandoned.
  host.reset();
  // The camera is deleted by the time reset returns, so the worker ended within the deadline.
  EXPECT_EQ(family.camerasDestroyed(), 1);
}

TEST(CameraHost, AStuckWorkerIsAbandonedAndTheProgramGoesOn) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  const int serial = camera->serial();
  // Stuck until the test lets it go: far past the stop deadline.
  camera->script().hold(CameraOp::TransferPicture);
  RecordingWindow window;
  // The 30 ms stop deadline is far shorter than the held transfer.
  auto host = std::make_unique<CConnectedCameraHost>(owned.release(), 30ms);
  window.setHost(host.get());
  ASSERT_TRUE(host->Start(&window, nullptr));
  host->QueueTakePicture(nullptr);
  ASSERT_TRUE(waitUntil([&] { return camera->script().calls(CameraOp::TransferPicture) == 1; }));
  // The window drains what reached it before it deletes its host.
  QCoreApplication::sendPostedEvents();
  const std::size_t delivered = window.log().size();

  // Returns past the deadline with the worker still stuck (a host that
  // waited for it would hang the case).
  host.reset();
  EXPECT_TRUE(tarsel::platform::WorkerEnd::AnyLeftRunning());
  // The abandonment is written to ErrorLog.txt in the camera data folder, naming the deadline.
  const std::string errorLog = tarsel::test::readFile(std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt");
  EXPECT_NE(errorLog.find("did not stop within 30 ms"), std::string::npos);
  EXPECT_EQ(family.camerasDestroyed(), 0) << "the worker still uses the camera";

  // The worker finishes the transfer, during which the camera reports
  // progress through its status sink, and deletes the camera when it ends.
  camera->script().release(CameraOp::TransferPicture);
  // Up to 10 s for the released worker to finish and delete the camera.
  ASSERT_TRUE(waitUntil([&] { return family.camerasDestroyed() == 1; }, 10s));
  EXPECT_EQ(family.timesDestroyed(serial), 1);
  pumpFor(20ms);
  // Nothing the abandoned worker posted after the drain, its progress or its result, reaches the
  // window.
  EXPECT_EQ(window.log().size(), delivered);
}

TEST(CameraHost, EventsToADeletedReceiverAreNotDelivered) {
  FakeCameraFamily family;
  std::unique_ptr<FakeCamera> owned = family.makeCamera(0);
  FakeCamera* camera = owned.get();
  camera->script().setDelay(CameraOp::Capture, 100ms);
  // The log is shared so that the records outlive the window deleted below.
  auto log = std::make_shared<std::vector<StatusRecord>>();
  auto* window = new RecordingWindow(log);
  CConnectedCameraHost host(owned.release());
  ASSERT_TRUE(host.Start(window, nullptr));
  host.QueueTakePicture(nullptr);
  ASSERT_TRUE(waitUntil([&] { return camera->script().calls(CameraOp::Capture) == 1; }));
  ASSERT_TRUE(pumpUntil([&] { return !log->empty(); }));
  const std::size_t delivered = log->size();
  delete window;

  // Waits until the take has restored the camera, so every event it posts has already been sent to
  // the deleted window.
  ASSERT_TRUE(waitUntil(
      [&] { return camera->connectDepth() == 0 && camera->script().calls(CameraOp::PausePreview) == 2; }));
  pumpFor(50ms);
  EXPECT_EQ(log->size(), delivered);
  // Cleared first, so the check below sees the error of this PostStatus call only.
  SetLastError(0);
  EXPECT_EQ(host.PostStatus(5, 0), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(CameraHost, StuckWorkersAskedToStopTogetherShareOneDeadline) {
  FakeCameraFamily family;
  std::vector<std::unique_ptr<CConnectedCameraHost>> hosts;
  std::vector<FakeCamera*> cameras;
  RecordingWindow windows[2];
  // Both hosts get the same 200 ms stop deadline.
  constexpr auto kDeadline = 200ms;
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<FakeCamera> owned = family.makeCamera(i);
    FakeCamera* camera = owned.get();
    cameras.push_back(camera);
    // Stuck until the test lets it go: past any deadline.
    camera->script().hold(CameraOp::TransferPicture);
    hosts.push_back(std::make_unique<CConnectedCameraHost>(owned.release(), kDeadline));
    windows[i].setHost(hosts.back().get());
    ASSERT_TRUE(hosts.back()->Start(&windows[i], nullptr));
    hosts.back()->QueueTakePicture(nullptr);
    ASSERT_TRUE(waitUntil([&] { return camera->script().calls(CameraOp::TransferPicture) == 1; }));
  }
  // asked and allAsked bracket both RequestStop calls, giving the range the second deadline must
  // fall in.
  const auto asked = std::chrono::steady_clock::now();
  for (auto& host : hosts)
    host->RequestStop();
  const auto allAsked = std::chrono::steady_clock::now();
  // The first stop waits out the deadline; the second's was fixed when it
  // was asked for, so it does not add a deadline of its own.
  hosts.front()->Stop();
  ASSERT_TRUE(hosts.back()->StopDeadline());
  // The second deadline lies within 200 ms of its RequestStop, not of its later Stop, so the two
  // stops share one wait.
  EXPECT_GE(*hosts.back()->StopDeadline(), asked + kDeadline);
  EXPECT_LE(*hosts.back()->StopDeadline(), allAsked + kDeadline);
  hosts.back()->Stop();
  EXPECT_TRUE(hosts.front()->WasAbandoned());
  EXPECT_TRUE(hosts.back()->WasAbandoned());
  // The cameras are released only after the hosts are gone, so both workers stay abandoned until
  // they end on their own.
  hosts.clear();
  for (FakeCamera* camera : cameras)
    camera->script().release(CameraOp::TransferPicture);
  // Up to 10 s for both workers to end and delete their cameras.
  ASSERT_TRUE(waitUntil([&] { return family.camerasDestroyed() == 2; }, 10s));
  // Delivers whatever the late workers posted while both windows still exist.
  QCoreApplication::sendPostedEvents();
}

} // namespace
} // namespace tarsel::host::test

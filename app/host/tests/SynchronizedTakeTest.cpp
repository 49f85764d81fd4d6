// The all-cameras take across several camera hosts: the common release,
// cameras that fail, arrive late or go away, and overlapping takes.
#include "app/host/SynchronizedTake.h"

#include "HostTestSupport.h"
#include "app/pictures/CamExtraCommand.h"
#include "platform/Win32Error.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tarsel::host::test {
namespace {

using testcamera::CameraOp;
using testcamera::FakeCameraFamily;

// Camera windows, each with its host and a fake camera.
struct Rig {
  // Each camera comes from the shared family. The rig keeps a plain pointer to it in cameras, and
  // its host takes ownership through release(). The host gets the window and the stop deadline.
  // Case 144 passes an hour as the deadline, so stopping a host cannot end early by timing out.
  explicit Rig(int count, std::chrono::milliseconds stopDeadline = 5000ms) {
    for (int i = 0; i < count; ++i) {
      std::unique_ptr<testcamera::FakeCamera> camera = family.makeCamera(i);
      cameras.push_back(camera.get());
      windows.push_back(std::make_unique<RecordingWindow>());
      hosts.push_back(std::make_unique<CConnectedCameraHost>(camera.release(), stopDeadline));
      windows.back()->setHost(hosts.back().get());
      hosts.back()->Start(windows.back().get(), nullptr);
    }
  }
  // Members are destroyed in reverse order of declaration, and hosts is declared after windows, so
  // the member order alone would also stop the hosts first.
  ~Rig() {
    // Hosts stop before their windows go.
    hosts.clear();
  }

  // Pointers come in camera index order. A host that a case has reset shows up here as nullptr.
  std::vector<CConnectedCameraHost*> hostList() const {
    std::vector<CConnectedCameraHost*> out;
    for (const auto& host : hosts)
      out.push_back(host.get());
    return out;
  }

  // The barrier, unless a case waits it out, is longer than any case: a
  // camera that held the others until it ran out would fail the case's waits.
  std::shared_ptr<CSynchronizedTake> take(ResultWindow& results,
                                          std::chrono::milliseconds barrier = std::chrono::hours(1)) {
    CCamExtraCommand command;
    // Case 65 expects each camera's last capture to carry this value, so it reaches every camera.
    command.SetOption(3);
    CSynchronizedTake::Params params;
    params.resultReceiver = &results;
    params.barrier = barrier;
    const std::vector<CConnectedCameraHost*> list = hostList();
    // Returns nullptr when the take is refused, as case 225 shows for an empty list or a list
    // holding only nullptr.
    return CSynchronizedTake::TakePictureAllCameras(list, &command, params);
  }

  // Declared first, so it is destroyed after the hosts that own the cameras it made.
  FakeCameraFamily family;
  // These pointers do not own the cameras; the hosts do.
  std::vector<testcamera::FakeCamera*> cameras;
  std::vector<std::unique_ptr<RecordingWindow>> windows;
  std::vector<std::unique_ptr<CConnectedCameraHost>> hosts;
};

TEST(SynchronizedTake, EightCamerasAreReleasedTogetherAndAllReport) {
  Rig rig(8);
  for (int i = 0; i < 8; ++i)
    rig.cameras[static_cast<std::size_t>(i)]->script().setDelay(CameraOp::PrepareCapture,
                                                                std::chrono::milliseconds(20 * i));
  ResultWindow results;
  // Starts at -1 so that a final result that never ran onFinal shows up as -1, not as zero
  // windows.
  int reportedAtFinal = -1;
  results.onFinal = [&] {
    reportedAtFinal = 0;
    for (const auto& window : rig.windows)
      reportedAtFinal += window->has(1) || window->has(10001) ? 1 : 0;
  };
  const std::shared_ptr<CSynchronizedTake> take = rig.take(results);
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(take->cameraCount(), 8);
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));

  EXPECT_EQ(reportedAtFinal, 8) << "the final result comes after every camera's own";
  // Only the final entry, {0, 0}, appears. The failure cases show that each failed camera adds a
  // pair starting with 1 before it.
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{0, 0}};
  EXPECT_EQ(results.results, expected);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(rig.windows[i]->has(1)) << i;
    EXPECT_EQ(rig.hosts[i]->GetPictureCount(), 1) << i;
    EXPECT_EQ(rig.cameras[i]->lastCaptureValue(), 3u) << i;
    EXPECT_EQ(rig.cameras[i]->connectDepth(), 0) << i;
    // Each camera takes part in the take without leaving a connection open (depth 0). Each one
    // also sees exactly two PausePreview calls.
    EXPECT_EQ(rig.cameras[i]->script().calls(CameraOp::PausePreview), 2) << i;
  }
  // The last camera was ready 140 ms after the first; none fired before it.
  EXPECT_TRUE(testcamera::firedOnlyOnceAllWereReady({rig.cameras.begin(), rig.cameras.end()}));
  EXPECT_EQ(take->pending(), 0);
}

TEST(SynchronizedTake, ACameraThatFailsToPrepareDoesNotHoldTheOthers) {
  constexpr HRESULT kCode = static_cast<HRESULT>(0x81040007u);
  Rig rig(3);
  // Only camera 1 fails its preparation. Window 1 then carries this code as its last argument, and
  // camera 1 never fires.
  rig.cameras[1]->script().failNext(CameraOp::PrepareCapture, kCode);
  ResultWindow results;
  ASSERT_NE(rig.take(results), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));

  EXPECT_TRUE(rig.windows[0]->has(1));
  EXPECT_TRUE(rig.windows[2]->has(1));
  ASSERT_TRUE(rig.windows[1]->has(10001));
  EXPECT_EQ(rig.windows[1]->log().back().argument, kCode);
  EXPECT_EQ(rig.cameras[1]->script().calls(CameraOp::FirePreparedCapture), 0);
  EXPECT_EQ(rig.cameras[1]->connectDepth(), 0);
  EXPECT_EQ(rig.cameras[1]->script().calls(CameraOp::PausePreview), 2);
  // One failure pair for camera 1 comes before the final entry.
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{1, kCode}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

TEST(SynchronizedTake, ACameraThatNeverArrivesHoldsNobodyBeyondTheBarrier) {
  Rig rig(3);
  // Stuck in its preparation until the others have given up.
  rig.cameras[2]->script().hold(CameraOp::PrepareCapture);
  ResultWindow results;
  const auto before = std::chrono::steady_clock::now();
  // A 200 ms barrier replaces the rig's hour, so cameras 0 and 1 give up while camera 2 is held.
  ASSERT_NE(rig.take(results, 200ms), nullptr);
  const bool gaveUp = pumpUntil([&] { return rig.windows[0]->has(10001) && rig.windows[1]->has(10001); });
  const auto waited = std::chrono::steady_clock::now() - before;
  // The hold is lifted before the ASSERT, so a failed assertion, which returns at once, does not
  // leave camera 2 stuck while the rig is destroyed.
  rig.cameras[2]->script().release(CameraOp::PrepareCapture);
  ASSERT_TRUE(gaveUp);
  EXPECT_GE(waited, 200ms);
  EXPECT_EQ(rig.windows[0]->log().back().argument, E_FAIL);
  EXPECT_EQ(rig.windows[1]->log().back().argument, E_FAIL);

  // The late camera finds the take given up and does not fire alone.
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));
  ASSERT_TRUE(rig.windows[2]->has(10001));
  EXPECT_EQ(rig.windows[2]->log().back().argument, E_FAIL);
  for (testcamera::FakeCamera* camera : rig.cameras) {
    // No camera took a picture, including the late camera 2.
    EXPECT_FALSE(camera->lastTakeTime().has_value());
    EXPECT_EQ(camera->connectDepth(), 0);
  }
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {
      {1, E_FAIL}, {1, E_FAIL}, {1, E_FAIL}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

TEST(SynchronizedTake, StoppingAHostDuringTheWaitEndsItAndCountsItAsFailed) {
  Rig rig(2, std::chrono::hours(1));
  rig.cameras[1]->script().hold(CameraOp::PrepareCapture);
  ResultWindow results;
  ASSERT_NE(rig.take(results), nullptr);
  // Camera 0 prepares at once and waits for camera 1, which is stuck until
  // host 0 is gone (a stop that waited for the barrier would hang the case).
  ASSERT_TRUE(pumpUntil([&] { return rig.cameras[0]->lastPrepareTime().has_value(); }));
  // Host 0 is destroyed while camera 0 waits at the release. Its window then receives neither
  // message 1 nor message 10001.
  rig.hosts[0].reset();
  rig.cameras[1]->script().release(CameraOp::PrepareCapture);
  // Gives anything host 0 might still have posted the chance to arrive before the two checks
  // below.
  pumpFor(10ms);
  EXPECT_FALSE(rig.windows[0]->has(1));
  EXPECT_FALSE(rig.windows[0]->has(10001));

  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));
  // Camera 0 had reached the release, so camera 1 still fires.
  EXPECT_TRUE(rig.windows[1]->has(1));
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{1, E_FAIL}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

TEST(SynchronizedTake, AJobDroppedAtStopCountsAsFailedAndReleasesTheOthers) {
  Rig rig(2);
  rig.cameras[0]->script().setDelay(CameraOp::Capture, 150ms);
  // A plain picture goes in first, with a 150 ms capture. The take's job for camera 0 then waits
  // behind it and is still queued when host 0 is destroyed.
  rig.hosts[0]->QueueTakePicture(nullptr);
  ResultWindow results;
  ASSERT_NE(rig.take(results), nullptr);
  // Waits until camera 0 is inside that first capture, so the take's job is certainly not yet
  // running.
  pumpUntil([&] { return rig.cameras[0]->script().calls(CameraOp::Capture) == 1; });
  rig.hosts[0].reset();
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));
  EXPECT_EQ(rig.cameras[1]->script().calls(CameraOp::FirePreparedCapture), 1);
  EXPECT_TRUE(rig.windows[1]->has(1));
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{1, E_FAIL}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

TEST(SynchronizedTake, AResultThatNeverReachesItsWindowCountsAsFailed) {
  Rig rig(2);
  ResultWindow results;
  ASSERT_NE(rig.take(results), nullptr);
  // Both cameras' jobs end, their results posted, before the first window handles anything.
  ASSERT_TRUE(
      tarsel::test::waitUntil([&] { return !rig.hosts[0]->IsWorking() && !rig.hosts[1]->IsWorking(); }));
  // One transfer shows that camera 1's job ran to its end before its host and window are
  // destroyed.
  EXPECT_EQ(rig.cameras[1]->script().calls(CameraOp::TransferPicture), 1);
  rig.hosts[1].reset();
  // Window 1 goes with its posted result still unhandled, so camera 1 counts as failed even though
  // it took its picture.
  rig.windows[1].reset();
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));
  EXPECT_TRUE(rig.windows[0]->has(1));
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{1, E_FAIL}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

TEST(SynchronizedTake, OverlappingTakesEachHaveTheirOwnContext) {
  Rig rig(3);
  for (testcamera::FakeCamera* camera : rig.cameras)
    camera->script().setDelay(CameraOp::TransferPicture, 20ms);
  ResultWindow first;
  ResultWindow second;
  const std::shared_ptr<CSynchronizedTake> one = rig.take(first);
  const std::shared_ptr<CSynchronizedTake> two = rig.take(second);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  ASSERT_TRUE(pumpUntil([&] { return first.finals() == 1 && second.finals() == 1; }));
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{0, 0}};
  EXPECT_EQ(first.results, expected);
  EXPECT_EQ(second.results, expected);
  for (std::size_t i = 0; i < rig.hosts.size(); ++i) {
    // Each take adds one picture per host, and each camera fires once per take.
    EXPECT_EQ(rig.hosts[i]->GetPictureCount(), 2) << i;
    EXPECT_EQ(rig.cameras[i]->script().calls(CameraOp::FirePreparedCapture), 2) << i;
  }
}

// With a single camera there is nobody to wait for at the release.
TEST(SynchronizedTake, OneCameraFiresAtOnce) {
  Rig rig(1);
  ResultWindow results;
  ASSERT_NE(rig.take(results), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return results.finals() == 1; }));
  EXPECT_TRUE(rig.windows[0]->has(1));
}

TEST(SynchronizedTake, ATakeWithoutCamerasIsRefusedAndTicketsAreHandedOutOnce) {
  CSynchronizedTake::Params params;
  EXPECT_EQ(CSynchronizedTake::TakePictureAllCameras({}, nullptr, params), nullptr);
  std::vector<CConnectedCameraHost*> withNull = {nullptr};
  EXPECT_EQ(CSynchronizedTake::TakePictureAllCameras(withNull, nullptr, params), nullptr);
  // Default Params have no receiver and no camera count, so creation is refused.
  EXPECT_EQ(CSynchronizedTake::Create(params), nullptr);

  ResultWindow results;
  params.cameraCount = 2;
  params.resultReceiver = &results;
  const std::shared_ptr<CSynchronizedTake> take = CSynchronizedTake::Create(params);
  ASSERT_NE(take, nullptr);
  // Ticket indices run from 0 to cameraCount - 1, and each one is handed out only once.
  CSyncTakeTicket zero = take->TakeTicket(0);
  EXPECT_TRUE(zero);
  EXPECT_FALSE(take->TakeTicket(0));
  EXPECT_FALSE(take->TakeTicket(2));
  EXPECT_FALSE(take->TakeTicket(-1));
  {
    CSyncTakeTicket one = take->TakeTicket(1);
    // The first Complete empties the ticket. A success adds no entry to the results.
    one.Complete(0);
    one.Complete(E_FAIL); // an emptied ticket reports nothing more
  }
  EXPECT_EQ(take->pending(), 1);
  // Overwriting the only ticket for camera 0 drops it, which adds {1, E_FAIL} and leaves nothing
  // pending.
  zero = CSyncTakeTicket(); // the dropped ticket counts as a failure
  EXPECT_EQ(take->pending(), 0);
  // Lets the posted results reach the window before the comparison.
  pumpFor(5ms);
  const std::vector<std::pair<std::int32_t, HRESULT>> expected = {{1, E_FAIL}, {0, 0}};
  EXPECT_EQ(results.results, expected);
}

} // namespace
} // namespace tarsel::host::test

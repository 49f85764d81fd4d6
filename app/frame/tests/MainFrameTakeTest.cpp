/*
 * Tests of the main frame's picture takes, built on the FrameTest fixture: each case adds a family
 * of timed fake cameras, tunes their delays, gates or failures through the family's setup hook,
 * starts a frame and drives takes by command, direct call, posted event or remote datagram. The
 * results are read from the cameras' own counters and from the fixture's records: `m_takesEnded`
 * counts the frame's takeEnded signals, `m_errors` collects message boxes and `m_questions`
 * collects questions answered with `m_answer`. The cases cover the barrier that holds cameras
 * until all are prepared, failing and missing cameras, overlapping takes, closing during a take,
 * the leave-in-camera option and the unsaved-pictures question on close.
 */
#include "MainFrameTestSupport.h"

#include "app/core/ResString.h"
#include "app/frame/CommandIds.h"
#include "app/receiver/MailslotServer.h"
#include "app/ui/MessageQuestion.h"
#include "env/CamStorageDir.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "platform/testsupport/TestSupport.h"
#include "remote/MailSlotAddress.h"
#include "remote/MailSlotClient.h"
#include "remote/RemoteDatagram.h"
#include "remote/RemoteKey.h"

#include <QCoreApplication>
#include <QMdiArea>

#include <unistd.h>

#include <algorithm>
#include <atomic>

using namespace std::chrono_literals;
using tarsel::frame::test::FrameTest;
using tarsel::frame::test::Gate;
using tarsel::frame::test::pumpFor;
using tarsel::frame::test::pumpUntil;
using tarsel::frame::test::TimedCamera;
using tarsel::frame::test::TimedFamily;
using tarsel::testcamera::CameraOp;
namespace cmd = tarsel::frame::cmd;

namespace {

// The cast holds because TimedFamily::EnumerateCameras creates only TimedCamera objects, so it
// applies only to windows of families made by addFamily.
TimedCamera& cameraOf(CChildFrame* window) {
  return *static_cast<TimedCamera*>(window->GetCamera());
}

// Counts only the windows the frame still has; pictures from a window closed earlier are not
// included.
int picturesTaken(CMainFrame& frame) {
  int taken = 0;
  for (CChildFrame* window : frame.CameraWindows())
    taken += cameraOf(window).picturesTaken();
  return taken;
}

// The process id keeps parallel test processes apart, and the atomic counter gives each call in
// one process its own name, so no two frames share a socket.
std::string uniqueSocketName() {
  static std::atomic<int> counter{0};
  return "tarsel-frame-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

// Uses the fixture unchanged; every case here relies on its hooks and counters.
class MainFrameTake : public FrameTest {};

} // namespace

TEST_F(MainFrameTake, EightCamerasFireOnlyOnceTheLastIsReadyAndAllReport) {
  TimedFamily& family = addFamily();
  family.setCameraCount(8);
  // Ready one after the other, 10 ms apart.
  family.setTimedSetup([](TimedCamera& camera) {
    // Preparation takes 10 ms times the index: camera 0 is ready at once and camera 7 after 70 ms,
    // so a premature fire would come before 70 ms.
    camera.script().setDelay(CameraOp::PrepareCapture, std::chrono::milliseconds(10 * camera.index()));
  });
  MainFrameOptions options = optionsFor({&family});
  // Far longer than the 70 ms spread, so the barrier itself never releases anyone here.
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);
  ASSERT_EQ(frame.CameraWindows().size(), 8u);

  EXPECT_TRUE(frame.RunCommand(cmd::AllCamerasTakePicture));
  // The take counts as running right after the command returns, before any camera has fired.
  EXPECT_EQ(frame.RunningTakes(), 1);
  EXPECT_EQ(frame.PaneText(0), "Taking Pictures");
  // `m_takesEnded` rises once per takeEnded signal, as connected in FrameTest::start.
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));

  std::vector<const tarsel::testcamera::FakeCamera*> cameras;
  for (CChildFrame* window : frame.CameraWindows()) {
    cameras.push_back(&cameraOf(window));
    EXPECT_EQ(cameraOf(window).picturesTaken(), 1);
  }
  // The cameras record their preparation and fire times; this checks that no camera fired before
  // the last one was ready.
  EXPECT_TRUE(tarsel::testcamera::firedOnlyOnceAllWereReady(cameras));
  EXPECT_TRUE(m_errors.empty());
  EXPECT_EQ(frame.RunningTakes(), 0);
  EXPECT_EQ(frame.PaneText(0), "Ready");
}

TEST_F(MainFrameTake, AFailingCameraDoesNotHoldTheOthersBack) {
  TimedFamily& family = addFamily();
  family.setCameraCount(3);
  family.setTimedSetup([](TimedCamera& camera) {
    // Only camera 1 fails, and only its next preparation, with a scripted error code.
    if (camera.index() == 1)
      camera.script().failNext(CameraOp::PrepareCapture, static_cast<HRESULT>(0x81040010u));
  });
  MainFrameOptions options = optionsFor({&family});
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);

  // The second argument is the same save flag that the leave-in-camera case varies.
  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));
  const auto windows = frame.CameraWindows();
  EXPECT_EQ(cameraOf(windows[0]).picturesTaken(), 1);
  // The failed camera takes nothing, yet cameras 0 and 2 still fire, so the barrier does not wait
  // for a camera that failed; its failure is the single reported error.
  EXPECT_EQ(cameraOf(windows[1]).picturesTaken(), 0);
  EXPECT_EQ(cameraOf(windows[2]).picturesTaken(), 1);
  EXPECT_EQ(m_errors.size(), 1u);
}

TEST_F(MainFrameTake, ACameraThatNeverArrivesReleasesTheOthersAtTheBarrier) {
  TimedFamily& family = addFamily();
  family.setCameraCount(3);
  // Shared by the test and camera 2 and closed before the frame starts, so camera 2's
  // PrepareCapture blocks in Gate::wait until the test opens it.
  auto gate = std::make_shared<Gate>();
  gate->close();
  family.setTimedSetup([gate](TimedCamera& camera) {
    if (camera.index() == 2)
      camera.setPrepareGate(gate);
  });
  MainFrameOptions options = optionsFor({&family});
  // A short barrier, so the two ready cameras give up within the test's patience.
  options.takeBarrier = std::chrono::milliseconds(300);
  CMainFrame& frame = start(options);

  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  // The two waiting cameras give up at the (short) barrier and report,
  // while the third is still held in its preparation.
  ASSERT_TRUE(pumpUntil([this] { return m_errors.size() == 2; }));
  // While camera 2 is still held the take has not ended, and the cameras that gave up took no
  // picture.
  EXPECT_EQ(m_takesEnded, 0);
  EXPECT_EQ(picturesTaken(frame), 0);
  // Once released, camera 2 finishes preparing but also reports (the third error), the take ends,
  // and still no picture is taken.
  gate->open();
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));
  EXPECT_EQ(m_errors.size(), 3u);
  EXPECT_EQ(picturesTaken(frame), 0);
}

TEST_F(MainFrameTake, OverlappingTakesEachEndWithExactlyOneFinalResult) {
  TimedFamily& family = addFamily();
  family.setCameraCount(2);
  // A 50 ms fire delay keeps the first take running when the second starts, so the two overlap.
  family.setTimedSetup(
      [](TimedCamera& camera) { camera.script().setDelay(CameraOp::FirePreparedCapture, 50ms); });
  MainFrameOptions options = optionsFor({&family});
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);

  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  EXPECT_EQ(frame.RunningTakes(), 2);
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 2; }));
  // Pumping on shows that no late duplicate takeEnded arrives after both takes ended.
  pumpFor(100ms);
  EXPECT_EQ(m_takesEnded, 2);
  // Two takes times two cameras gives four pictures.
  EXPECT_EQ(picturesTaken(frame), 4);
  EXPECT_TRUE(m_errors.empty());
}

TEST_F(MainFrameTake, APostedAllCamerasTakeRunsOnlyWhenACameraIsConnectedWhenItArrives) {
  TimedFamily& family = addFamily();
  family.setCameraCount(0);
  CMainFrame& frame = start(optionsFor({&family}));

  // A direct call is refused while no camera is connected.
  EXPECT_FALSE(frame.TakePictureAllCameras(-1, false));
  frame.PostFrameCommand(cmd::AllCamerasTakePicture);
  QCoreApplication::sendPostedEvents(&frame);
  EXPECT_EQ(frame.RunningTakes(), 0);
  // A posted take with no camera starts nothing and leaves "No Camera" in the message pane.
  EXPECT_EQ(frame.PaneText(0), "No Camera");

  // Posted while connected, dispatched after the camera went away: dropped.
  family.setCameraCount(1);
  frame.RefreshCameras();
  ASSERT_TRUE(frame.CameraWindows().front()->IsCameraConnected());
  frame.PostFrameCommand(cmd::AllCamerasTakePicture);
  // The camera goes away between posting and dispatch, and the take is dropped, so the connection
  // check happens when the posted command is handled.
  family.setCameraCount(0);
  frame.RefreshCameras();
  QCoreApplication::sendPostedEvents(&frame);
  EXPECT_EQ(frame.RunningTakes(), 0);

  family.setCameraCount(1);
  frame.RefreshCameras();
  // Posted and dispatched while connected: exactly one take with the one camera's picture.
  frame.PostFrameCommand(cmd::AllCamerasTakePicture);
  QCoreApplication::sendPostedEvents(&frame);
  EXPECT_EQ(frame.RunningTakes(), 1);
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));
  EXPECT_EQ(picturesTaken(frame), 1);
  EXPECT_TRUE(m_errors.empty());
}

TEST_F(MainFrameTake, ACaptureDatagramMakesExactlyOneTakeAndASecondReceiverIsReportedNotFatal) {
  const std::string socket = uniqueSocketName();
  // The environment variable and the frame's options name the same unique socket, so the client
  // below and this frame's receiver meet without touching other runs.
  tarsel::test::ScopedEnv name(tarsel::remote::kMailslotNameVariable, socket);
  TimedFamily& family = addFamily();
  family.setCameraCount(2);
  MainFrameOptions options = optionsFor({&family});
  options.remoteControl = true;
  options.mailslot.socketName = socket;
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);
  ASSERT_NE(frame.Receiver(), nullptr);

  // A capture request encoded with the current nonce and the built-in key; encoding returns an
  // empty value on failure, which the next assertion catches.
  const auto datagram = tarsel::remote::encodeDatagram(tarsel::remote::currentNonce(), "MSL?CAPTURE",
                                                       tarsel::remote::builtInRemoteKey());
  ASSERT_TRUE(datagram);
  tarsel::remote::CMailSlotClient client(nullptr);
  ASSERT_EQ(client.OpenError(), 0u);
  ASSERT_EQ(client.Write(datagram->data(), datagram->size()), 0);
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));
  // Extra pumping shows that one datagram never yields a second take: two cameras, two pictures.
  pumpFor(100ms);
  EXPECT_EQ(m_takesEnded, 1);
  EXPECT_EQ(picturesTaken(frame), 2);
  EXPECT_TRUE(m_errors.empty());

  // A second frame cannot have the mailslot: it says so and runs on.
  TimedFamily& other = addFamily("OTHER");
  other.setCameraCount(0);
  MainFrameOptions second = optionsFor({&other});
  second.remoteControl = true;
  second.mailslot.socketName = socket;
  // Built directly rather than through start, so the fixture does not own it; it is closed here
  // and destroyed at scope exit, before TearDown.
  CMainFrame secondFrame(settings(), second);
  ASSERT_TRUE(pumpUntil([&] { return secondFrame.StartupDone(); }));
  // The socket is taken, so this frame has no receiver; its one message is the only error so far,
  // and it keeps running.
  EXPECT_EQ(secondFrame.Receiver(), nullptr);
  EXPECT_EQ(m_errors.size(), 1u);
  EXPECT_TRUE(secondFrame.close());
}

TEST_F(MainFrameTake, ClosingAWindowOrTheFrameDuringATakeEndsWithoutHang) {
  TimedFamily& family = addFamily();
  family.setCameraCount(3);
  // A 100 ms transfer keeps each take running while a window or the frame is closed.
  family.setTimedSetup(
      [](TimedCamera& camera) { camera.script().setDelay(CameraOp::TransferPicture, 100ms); });
  MainFrameOptions options = optionsFor({&family});
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);

  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  CChildFrame* closing = frame.CameraWindows()[1];
  // Closing one window in the middle of a take still lets the take end, once, leaving two windows.
  EXPECT_TRUE(closing->close());
  ASSERT_TRUE(pumpUntil([this] { return m_takesEnded == 1; }));
  EXPECT_EQ(frame.CameraWindows().size(), 2u);

  ASSERT_TRUE(frame.TakePictureAllCameras(-1, false));
  // The frame closes during the second take; destroyFrame releases it now, so TearDown's call
  // returns at once.
  EXPECT_TRUE(frame.close());
  EXPECT_TRUE(frame.CameraWindows().empty());
  destroyFrame();
}

TEST_F(MainFrameTake, PicturesStayInTheCameraOnlyForAnUnsavedTakeWhenTheUserAsksForIt) {
  // One case: the user's leave-in-camera option, the take's save flag, and the value each camera
  // must receive for capture and transfer.
  struct Row {
    bool leaveInCamera;
    bool save;
    std::uint32_t option;
  };
  TimedFamily& family = addFamily();
  family.setCameraCount(2);
  MainFrameOptions options = optionsFor({&family});
  options.takeBarrier = 10s;
  CMainFrame& frame = start(options);
  int ended = 0;
  for (const Row& row :
       {Row{false, false, 0}, Row{true, false, 3}, Row{true, true, 0}, Row{false, true, 0}}) {
    SCOPED_TRACE(testing::Message() << "leave " << row.leaveInCamera << " save " << row.save);
    // The settings object from GetUserSettings is released after each change, so each row takes a
    // fresh one.
    ITarselConfigSettings* user = nullptr;
    ASSERT_EQ(settings()->GetUserSettings(&user, false), 0);
    EXPECT_EQ(user->SetLeavePictureInCamera(row.leaveInCamera), 0);
    user->Release();
    ASSERT_TRUE(frame.TakePictureAllCameras(-1, row.save));
    ++ended;
    // `ended` follows the running total of takes, because `m_takesEnded` is never reset between
    // rows.
    ASSERT_TRUE(pumpUntil([&] { return m_takesEnded == ended; }));
    for (CChildFrame* window : frame.CameraWindows()) {
      EXPECT_EQ(cameraOf(window).lastCaptureValue(), row.option);
      EXPECT_EQ(cameraOf(window).lastTransferFlags(), row.option);
    }
  }
  // Puts the option back to off after the last row, which had set it on.
  ITarselConfigSettings* user = nullptr;
  ASSERT_EQ(settings()->GetUserSettings(&user, false), 0);
  user->SetLeavePictureInCamera(false);
  user->Release();
}

TEST_F(MainFrameTake, UnsavedPicturesAreAskedAboutAndCancelKeepsTheFrameOpen) {
  TimedFamily& family = addFamily();
  family.setCameraCount(1);
  CMainFrame& frame = start(optionsFor({&family}));
  CChildFrame* window = frame.CameraWindows().front();
  frame.MdiArea()->setActiveSubWindow(window);
  ASSERT_TRUE(frame.RunCommand(cmd::TakePicture));
  ASSERT_TRUE(pumpUntil([&] { return window->HasUnsavedPictures(); }));

  // The fixture's question hook answers with `m_answer`, so Cancel makes close return false and
  // the window stays.
  m_answer = tarsel::ui::IDCANCEL;
  EXPECT_FALSE(frame.close());
  ASSERT_EQ(m_questions.size(), 1u);
  // The single question asked is the text of resource string 61278.
  EXPECT_EQ(m_questions[0].toStdString(), CResString(61278).c_str());
  EXPECT_EQ(frame.CameraWindows().size(), 1u);
  EXPECT_TRUE(frame.StartupDone());

  // A camera window activated by a posted request.
  frame.PostActivateChild(window);
  // Posted events for the frame are delivered synchronously here, so the activation has happened
  // by the next line.
  QCoreApplication::sendPostedEvents(&frame);
  EXPECT_EQ(frame.ActiveCameraWindow(), window);

  // A termination request while the question is open closes without asking
  // again; the unsaved picture waits in the rescue folder, logged.
  const auto previous =
      tarsel::ui::SetAskUserHook([&frame](const QString&, tarsel::ui::Buttons, tarsel::ui::Icon) {
        frame.CloseWithoutAsking();
        return tarsel::ui::IDCANCEL;
      });
  EXPECT_TRUE(frame.close());
  // Puts back the fixture's hook, which TearDown clears.
  tarsel::ui::SetAskUserHook(previous);
  EXPECT_TRUE(frame.CameraWindows().empty());
  // The unsaved picture was rescued rather than lost, and the error log in the data folder records
  // where it went.
  const std::string errorLog = tarsel::test::readFile(std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt");
  EXPECT_NE(errorLog.find("; it was rescued to"), std::string::npos);
}

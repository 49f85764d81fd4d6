#include "lunet/LunetCtrl.h"
#include "lunet/LunetIds.h"

#include "hostapi/RefPtr.h"
#include "platform/testsupport/TestSupport.h"
#include "sim/vantic/testsupport/SimProcess.h"
#include "vantic/CameraLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;
using tarsel::com::Variant;
namespace dispid = tarsel::lunet::dispid;
using tarsel::vantic::test::SimProcess;

namespace {

// A USB camera that stops answering or never becomes ready. The library
// waits a minute per reply: one register write to a silent camera would last
// 4 x 6 minutes, so a member that returns at all kept the control's bounds.
// A member after the first asks once within the probe time and fails: it
// never waits a whole answer or ready wait again. Once the first member
// failed, the control's waits grow past any test's patience, so that a later
// member that returns at all only probed.
constexpr int kReadyWaitMs = 3000;
constexpr int kAnswerWaitMs = 3000;
constexpr int kProbeMs = 100;
constexpr int kLongerThanAnyTestMs = 3'600'000;

class LunetTimeBounds : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SimProcess::pythonAvailable())
      GTEST_SKIP() << "python3 cannot run here: no camera simulator";
    sim = std::make_unique<SimProcess>(std::vector<std::string>{"--usb", dir.file("s"), "--time-scale", "0"});
    ASSERT_TRUE(sim->ready());
    ::setenv("TARSEL_VANTIC_USB", ("sim:" + sim->endpoint()).c_str(), 1);
    library.replyMs = 60000;
    control.Attach(CLunetCtrl::create(
        {kReadyWaitMs, 20, kAnswerWaitMs, kProbeMs})); // ready wait, poll, answer wait, probe
    ASSERT_EQ(run(2, DISPATCH_PROPERTYPUT, {Variant::fromLong(160)}), 0);
    ASSERT_EQ(run(35, DISPATCH_METHOD), 0); // Connect
  }
  void TearDown() override {
    control.Release();
    Cam_reset_dll();
    library = saved;
  }
  // The code a member raised (0 for none).
  int run(DISPID id, WORD flags, std::vector<Variant> args = {}) {
    EXCEPINFO info{};
    const HRESULT hr = control->Invoke(id, flags, args, nullptr, &info);
    return hr == S_OK ? 0 : hr == DISP_E_EXCEPTION ? info.wCode : -1;
  }
  // Only a probe lets a member end now.
  void waitLongerThanAnyTest() {
    control->setTimings({kLongerThanAnyTestMs, 20, kLongerThanAnyTestMs, kProbeMs});
  }

  tarsel::test::TempDir dir;
  std::unique_ptr<SimProcess> sim;
  tarsel::vantic::Timings& library = tarsel::vantic::CameraLibrary::instance().timings();
  const tarsel::vantic::Timings saved = library;
  CRefPtr<CLunetCtrl> control;
};

} // namespace

TEST_F(LunetTimeBounds, ASilentCameraFailsWithinTheAnswerWaitThenAtOnceUntilItAnswersAgain) {
  sim->fault("silence");
  const std::vector<Variant> picture = {Variant::fromLong(100),
                                        Variant::fromArray(std::make_shared<tarsel::com::ByteArray>(100))};
  EXPECT_EQ(run(dispid::GetPicture, DISPATCH_METHOD, picture),
            CAM_NOT_RESPONDING); // its selection unanswered
  waitLongerThanAnyTest();
  for (const DISPID id : {dispid::propPicCount, dispid::propFlash, dispid::Capture})
    EXPECT_EQ(run(id, id == dispid::Capture ? DISPATCH_METHOD : DISPATCH_PROPERTYGET), CAM_NOT_RESPONDING)
        << id;
  sim->clearFaults();
  EXPECT_EQ(run(dispid::Capture, DISPATCH_METHOD), 0);
  EXPECT_EQ(run(dispid::propFolderName, DISPATCH_PROPERTYGET), 0); // a new control names the first folder
}

TEST_F(LunetTimeBounds, ACameraNeverReadyFailsTheReadyWaitThenEachMemberAtOnce) {
  sim->fault("not-ready");
  EXPECT_EQ(run(dispid::Capture, DISPATCH_METHOD), tarsel::lunet::kNotResponding);
  waitLongerThanAnyTest();
  for (const DISPID id : {dispid::propFlash, dispid::propPicCount})
    EXPECT_EQ(run(id, DISPATCH_PROPERTYGET), tarsel::lunet::kNotResponding) << id;
  sim->clearFaults();
  EXPECT_EQ(run(dispid::propPicCount, DISPATCH_PROPERTYGET), 0);
}

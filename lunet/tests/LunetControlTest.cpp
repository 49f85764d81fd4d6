/*
 * Drives the control against a simulated serial camera through its dispatch interface. A
 * suite-wide fixture starts one simulator, forces UTC and shortens the library's pauses. Each case
 * then creates a fresh control and connects; teardown disconnects, resets the library and puts the
 * camera back at its starting speed. The cases check the speed search on Connect, how failures
 * surface as EXCEPINFO codes or as -1, the bounds of texts and structures, array checks, progress
 * and cancel on transfers, and the ready wait. Helpers wrap Invoke for puts, long gets and method
 * calls, and speedWrites reads the simulator's record of speed changes.
 */
#include "lunet/LunetCtrl.h"
#include "lunet/LunetIds.h"
#include "lunet/LunetStrings.h"

#include "LunetTestSupport.h"
#include "hostapi/RefPtr.h"
#include "platform/testsupport/TestSupport.h"
#include "vantic/CameraLibrary.h"
#include "vantic/Vantic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>

using namespace tarsel::lunet;
using tarsel::com::ByteArray;
using tarsel::com::Variant;
using tarsel::vantic::test::Json;
using tarsel::vantic::test::SimProcess;
using namespace tarsel::lunet::test;

namespace {

// One simulated serial camera for every case of the program (it refuses
// speeds above index 3, 38400 baud); each case connects and leaves the camera
// at its starting speed.
class LunetControl : public ::testing::Test {
protected:
  // Returning here without a simulator leaves s_sim null, which makes SetUp skip every case.
  static void SetUpTestSuite() {
    if (!SimProcess::pythonAvailable())
      return;
    s_dir = new tarsel::test::TempDir();
    // The picture size 7000, the 32-character text under key 22 and the five-word structure 102
    // are the starting values the cases below assert against.
    tarsel::test::writeFile(s_dir->file("camera.json"),
                            R"({"picture_count": 2, "picture_size": 7000, "preview_size": 3000,
                                "texts": {"22": "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"},
                                "structures": {"102": [2, 4, 7, 100000, 9]}})");
    // The fixture owns the released pointer until TearDownTestSuite deletes it. Forcing UTC
    // afterwards makes dateOfCameraTime map 0 seconds to 25569.0.
    s_sim = startSerialCamera(*s_dir, s_dir->file("camera.json")).release();
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The simulator needs none of the camera's pauses between exchanges.
    auto& timings = tarsel::vantic::CameraLibrary::instance().timings();
    // These timings belong to the library singleton, so the shortened values hold for every case
    // in the suite.
    timings.replyMs = 300;
    timings.delayAfterControlMs = 2;
    timings.pendingLookMs = 10;
    timings.settleMs = 2;
    timings.openPauseMs = 10;
    timings.loadedDataPauseMs = 10;
  }

  static void TearDownTestSuite() {
    delete s_sim;
    delete s_dir;
  }

  void SetUp() override {
    if (s_sim == nullptr || !s_sim->ready())
      GTEST_SKIP() << "the camera simulator cannot run here";
    // A new control per case, so own values such as propPort, propCancel and propCurrentPicture
    // start fresh. The timings follow the order the time-bounds test labels: a 400 ms ready wait
    // polled every 20 ms.
    control.Attach(CLunetCtrl::create({400, 20}));
  }

  void TearDown() override {
    if (s_sim == nullptr || !s_sim->ready())
      return;
    // Faults are cleared first so that the disconnect below can reach the camera.
    s_sim->clearFaults();
    call(dispid::DisConnect, {});
    control.Release();
    Cam_reset_dll();
    // Whatever a case did, the camera starts the next one at 19200 baud.
    s_sim->request(R"({"op":"set-register","reg":17,"value":0})");
    // Draining the log means the next case's log checks see only its own exchanges.
    s_sim->takeLog();
  }

  HRESULT put(DISPID id, Variant value, EXCEPINFO* info = nullptr) {
    // A put passes its single value as a one-element span.
    return control->Invoke(id, DISPATCH_PROPERTYPUT, std::span(&value, 1), nullptr, info);
  }
  std::int32_t getLong(DISPID id) {
    Variant value;
    std::int32_t number = 0;
    // EXPECT rather than ASSERT: on failure the case carries on, and the read returns 0.
    EXPECT_EQ(control->Invoke(id, DISPATCH_PROPERTYGET, {}, &value, nullptr), S_OK);
    EXPECT_EQ(value.asLong(number), S_OK);
    return number;
  }
  HRESULT call(DISPID id, std::vector<Variant> args, Variant* result = nullptr, EXCEPINFO* info = nullptr) {
    return control->Invoke(id, DISPATCH_METHOD, args, result, info);
  }
  // Port COM1 at the camera's speed: no search.
  void connect() {
    ASSERT_EQ(put(dispid::propPort, Variant::fromLong(1)), S_OK);
    ASSERT_EQ(put(dispid::propSpeed, Variant::fromLong(3)), S_OK);
    Variant result;
    ASSERT_EQ(call(dispid::Connect, {}, &result), S_OK);
    // Speed 3 must survive Connect unchanged and the result must be 0, against the 255 that an
    // empty port gives in the first case.
    ASSERT_EQ(getLong(dispid::propSpeed), 3);
    std::int32_t rc = -1;
    ASSERT_EQ(result.asLong(rc), S_OK);
    ASSERT_EQ(rc, 0);
  }
  // The speeds asked for (the writes of 0 that close a session left out; a
  // refused write repeated by the library counted once).
  std::vector<int> speedWrites() {
    std::vector<int> indexes;
    const Json registers = s_sim->registers();
    for (const Json& write : registers["state"]["speed_writes"].items) {
      const auto index = static_cast<int>(write["index"].integer());
      // Worked example: writes of 6 refused, 6 refused again, 5, 4, then 3 accepted yield 6, 5, 4,
      // 3. A later accepted 3 after a session-closing 0 is still counted, because accepted writes
      // always are.
      if (index != 0 && (indexes.empty() || indexes.back() != index || write["accepted"].boolean))
        indexes.push_back(index);
    }
    return indexes;
  }

  // Shared by every case; null until SetUpTestSuite starts the simulator.
  static inline SimProcess* s_sim = nullptr;
  static inline tarsel::test::TempDir* s_dir = nullptr;
  CRefPtr<CLunetCtrl> control;
};

} // namespace

TEST_F(LunetControl, ConnectSearchesTheSpeedOnceAndReportsAMissingPort) {
  // Writes from earlier cases stay in the simulator's record, so only those after this count are
  // compared.
  const std::size_t before = speedWrites().size();
  ASSERT_EQ(put(dispid::propPort, Variant::fromLong(0)), S_OK); // automatic: no USB camera, COM1 answers
  // Set to 1 so the check below shows that Connect clears it.
  ASSERT_EQ(put(dispid::propCancel, Variant::fromLong(1)), S_OK);
  Variant result;
  ASSERT_EQ(call(dispid::Connect, {}, &result), S_OK);
  EXPECT_EQ(getLong(dispid::propSpeed), 3); // 6, 5 and 4 are refused; 3 is 38400 baud
  EXPECT_EQ(getLong(dispid::propPort), 1);
  EXPECT_EQ(getLong(dispid::propCancel), 0);
  std::vector<int> writes = speedWrites();
  EXPECT_EQ(std::vector<int>(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()),
            (std::vector<int>{6, 5, 4, 3}));
  EXPECT_EQ(s_sim->registers()["link"]["camera_baud"].integer(), 38400);

  // A second Connect keeps the speed it found.
  ASSERT_EQ(call(dispid::DisConnect, {}, &result), S_OK);
  ASSERT_EQ(call(dispid::Connect, {}, &result), S_OK);
  const std::vector<int> again = speedWrites();
  EXPECT_EQ(std::vector<int>(again.begin() + static_cast<std::ptrdiff_t>(writes.size()), again.end()),
            std::vector<int>{3});

  ASSERT_EQ(call(dispid::DisConnect, {}, &result), S_OK);
  ASSERT_EQ(put(dispid::propPort, Variant::fromLong(3)), S_OK); // nothing there
  // Invoke still returns S_OK for a port with no camera. The failure shows as the result 255, and
  // propPort keeps the value asked for.
  ASSERT_EQ(call(dispid::Connect, {}, &result), S_OK);
  std::int32_t rc = 0;
  EXPECT_EQ(result.asLong(rc), S_OK);
  EXPECT_EQ(rc, 255);
  EXPECT_EQ(getLong(dispid::propPort), 3);
}

TEST_F(LunetControl, FailuresRaiseTheCameraCodeWhilePlainGettersGiveMinusOne) {
  connect();
  // The fault hits the flash write, so the put raises: wCode carries the camera's NAK code and
  // scode stays 0.
  s_sim->fault("nak@op=0@reg=7");
  EXCEPINFO info;
  EXPECT_EQ(put(dispid::propFlash, Variant::fromLong(1), &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, CAM_NAK_RESPONSE);
  EXPECT_EQ(info.scode, 0);
  EXPECT_EQ(info.bstrDescription, kLunetFailureText);
  s_sim->clearFaults();
  s_sim->fault("bad-checksum@op=1@reg=7");
  // A corrupted reply to the flash read raises nothing and reads as -1, the register table's
  // failure value.
  EXPECT_EQ(getLong(dispid::propFlash), -1);
  // A clock that cannot be read reads as 1 January 1970 (25569 in UTC), raising nothing.
  s_sim->fault("bad-checksum@op=1@reg=2");
  Variant date;
  // The raw Invoke is used so the VT_DATE type can be checked, which getLong would not do.
  ASSERT_EQ(control->Invoke(dispid::propCameraTime, DISPATCH_PROPERTYGET, {}, &date, nullptr), S_OK);
  EXPECT_EQ(date.type(), VT_DATE);
  DATE value = 0;
  EXPECT_EQ(date.asDate(value), S_OK);
  EXPECT_DOUBLE_EQ(value, 25569.0);
  // The power-save setter writes nothing when it cannot read the other value.
  s_sim->clearFaults();
  // The stored value is read from the simulator so the check at the end can show the write of
  // before + 5 never happened.
  const auto before = static_cast<std::int32_t>(s_sim->registers()["registers"]["23"].integer());
  s_sim->fault("bad-checksum@op=1@reg=24");
  EXPECT_EQ(put(dispid::propPowerSaveCamera, Variant::fromLong(before + 5), &info), DISP_E_EXCEPTION);
  // Only a nonzero camera code is required here; which code the failed read gives is not pinned
  // down.
  EXPECT_NE(info.wCode, 0);
  s_sim->clearFaults();
  EXPECT_EQ(s_sim->registers()["registers"]["23"].integer(), before);
}

TEST_F(LunetControl, TextsAndStructuresKeepTheirBounds) {
  connect();
  Variant id;
  ASSERT_EQ(control->Invoke(dispid::propCameraID, DISPATCH_PROPERTYGET, {}, &id, nullptr), S_OK);
  std::string text;
  EXPECT_EQ(id.asText(text), S_OK);
  EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"); // all 32 bytes, no terminator needed
  // A 40-character value; the stored text shows the 31-character cut made in putCameraProperty.
  ASSERT_EQ(put(dispid::propCameraID, Variant::fromText("abcdefghijklmnopqrstuvwxyz0123456789ABCD")), S_OK);
  EXPECT_EQ(s_sim->registers()["texts"]["22"].text, "abcdefghijklmnopqrstuvwxyz01234");
  ASSERT_EQ(control->Invoke(dispid::propCameraID, DISPATCH_PROPERTYGET, {}, &id, nullptr), S_OK);
  EXPECT_EQ(id.asText(text), S_OK);
  EXPECT_EQ(text, "abcdefghijklmnopqrstuvwxyz01234"); // stops at the camera's NUL

  // The exposure words the caller does not give keep the camera's values.
  ASSERT_EQ(
      call(dispid::SetExposurePropVB, {Variant::fromLong(1), Variant::fromLong(3), Variant::fromLong(500)}),
      S_OK);
  // The five little-endian words become 1, 3, 7, 500 (f4010000) and 9. The given values land in
  // words 0, 1 and 3, while words 2 and 4 keep the starting 7 and 9.
  EXPECT_EQ(s_sim->registers()["structures"]["102"].text, "010000000300000007000000f401000009000000");
}

TEST_F(LunetControl, TransfersCheckTheArrayReportProgressAndCanBeCancelled) {
  connect();
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(control->FindConnectionPoint(DIID_DLunetEvents, &point), S_OK);
  ProgressSink sink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  // Drains the connect's exchanges so the empty-log check after GetPreview sees only that call.
  s_sim->takeLog();

  EXCEPINFO info;
  auto array = std::make_shared<ByteArray>(100);
  EXPECT_EQ(call(dispid::GetPreview, {Variant::fromLong(100), Variant::fromArray(array)}, nullptr, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, kWrongPreviewNumber);
  EXPECT_TRUE(s_sim->takeLog()["log"].items.empty()); // the camera was not asked

  const std::int32_t size = getLong(dispid::propPicSize);
  ASSERT_EQ(size, 7000);
  // An empty Variant in place of the array raises kMemoryError, and so does an array one byte
  // short of the 7000 requested.
  EXPECT_EQ(call(dispid::GetPicture, {Variant::fromLong(size), Variant()}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, kMemoryError);
  auto shortArray = std::make_shared<ByteArray>(static_cast<std::size_t>(size - 1));
  EXPECT_EQ(
      call(dispid::GetPicture, {Variant::fromLong(size), Variant::fromArray(shortArray)}, nullptr, &info),
      DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, kMemoryError);
  // None of the refused calls reached a transfer, so no progress event was sent.
  EXPECT_TRUE(sink.seen.empty());

  auto picture = std::make_shared<ByteArray>(static_cast<std::size_t>(size));
  Variant holder = Variant::fromArray(picture);
  // Passing the array by reference through refVariant is accepted as well as passing it directly.
  ASSERT_EQ(call(dispid::GetPicture, {Variant::fromLong(size), Variant::refVariant(&holder)}), S_OK);
  EXPECT_EQ(sha256Hex(ByteArray::Access(*picture).bytes()), s_sim->picture(1)["sha256"].text);
  ASSERT_FALSE(sink.seen.empty());
  // Progress values must never go down and must end at 100.
  EXPECT_TRUE(std::is_sorted(sink.seen.begin(), sink.seen.end()));
  EXPECT_EQ(sink.seen.back(), 100);

  // The preview is picture 0.
  ASSERT_EQ(put(dispid::propCurrentPicture, Variant::fromLong(0)), S_OK);
  ASSERT_EQ(call(dispid::Preview, {}), S_OK);
  // propPicSize is a picture register, so with picture 0 chosen it gives the preview's size.
  const std::int32_t previewSize = getLong(dispid::propPicSize);
  auto preview = std::make_shared<ByteArray>(static_cast<std::size_t>(previewSize));
  ASSERT_EQ(call(dispid::GetPreview, {Variant::fromLong(previewSize), Variant::fromArray(preview)}), S_OK);
  EXPECT_EQ(sha256Hex(ByteArray::Access(*preview).bytes()), s_sim->picture(0)["sha256"].text);
  // A structure's array must hold all of it.
  auto tag = std::make_shared<ByteArray>(75);
  // 75 bytes is too short for the tag structure, so the call raises kMemoryError.
  EXPECT_EQ(call(dispid::GetPicTagProp, {Variant::fromArray(tag)}, nullptr, &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, kMemoryError);
  // Picture 1 is chosen again so the cancelled transfer below asks for the same picture as the
  // earlier one.
  ASSERT_EQ(put(dispid::propCurrentPicture, Variant::fromLong(1)), S_OK);

  // Setting propCancel from the sink stops the next transfer at its first progress call.
  sink.seen.clear();
  // Given the control, the sink sets propCancel when progress arrives; the transfer then stops
  // with CAM_USER_BREAK after exactly one event.
  sink.cancelFrom = control.get();
  EXPECT_EQ(call(dispid::GetPicture, {Variant::fromLong(size), Variant::fromArray(picture)}, nullptr, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, CAM_USER_BREAK);
  EXPECT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  point->Release();
}

TEST_F(LunetControl, ReadyWaitEndsWithNotResponding) {
  connect();
  s_sim->fault("not-ready");
  EXCEPINFO info;
  // With the 400 ms ready wait from SetUp, a camera that never reports ready makes the put raise
  // kNotResponding.
  EXPECT_EQ(put(dispid::propFlash, Variant::fromLong(1), &info), DISP_E_EXCEPTION);
  EXPECT_EQ(info.wCode, kNotResponding);
}

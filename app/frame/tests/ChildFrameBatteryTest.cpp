/*
 * Tests how a camera window turns battery readings into a status pane text and a low-battery
 * warning. One table of readings drives both the plain functions BatteryPaneText,
 * BatteryWarningWanted and BatteryWarningText and a full window that queries a fake camera on its
 * first check. The WindowTest fixture collects the warnings shown in batteryWarnings and lets
 * batteryAnswer work the warning box's controls. Other tests cover the box's this-run and never
 * checkboxes, a failed reading followed by further checks, a status posted through the host, and
 * how the status-bar panes fit and widen the window.
 */
#include "app/frame/BatteryStatus.h"
#include "app/frame/ChildFrame.h"
#include "app/frame/tests/FakeChildFrameSite.h"
#include "app/frame/tests/PaneWidths.h"
#include "app/host/ConnectedCameraHost.h"
#include "hostapi/ITarselConfigSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace tarsel::frame::test {
namespace {

// One reading and what it must yield: the pane text (empty when no pane is expected), whether a
// warning is wanted, and the warning's exact text.
struct BatteryRow {
  std::int32_t value;
  const char* pane;
  bool warns;
  const char* warning; // the warning's text when it warns
};

const BatteryRow kBatteryRows[] = {
    {-1, "", false, nullptr},
    {-0x10003, "", false, nullptr},
    {0, "Battery: 0%", true, "\"Warning: only 0% of battery remains.\""},
    {5, "Battery: 5%", true, "\"Warning: only 5% of battery remains.\""},
    {49, "Battery: 49%", true, "\"Warning: only 49% of battery remains.\""},
    {50, "Battery: 50%", false, nullptr},
    {55, "Battery: 55%", false, nullptr},
    {100, "Battery: 100%", false, nullptr},
    {0x20037, "Battery: 55%", false, nullptr},
    {0x10001, "Battery: OK", false, nullptr},
    {0x10002, "Battery: Weak", false, nullptr},
    {0x10003, "Battery: Low", true, "\"Warning: the battery is low.\""},
    {0x10004, "Battery: Low!!!", true, "\"Warning: the battery is very low!\""},
    {0x10005, "Battery: ???", false, nullptr},
    {0x30003, "Battery: ???", true, "\"Warning: the battery is low.\""},
};

TEST(BatteryStatus, ReadingsGivePaneTextWarningAndMessage) {
  for (const BatteryRow& row : kBatteryRows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(BatteryPaneText(row.value), QString::fromUtf8(row.pane));
    EXPECT_EQ(BatteryWarningWanted(row.value), row.warns);
    // The warning text is compared only where the table gives one, since BatteryWarningText's
    // result for readings that do not warn is not pinned down.
    if (row.warning) {
      EXPECT_EQ(BatteryWarningText(row.value), QString::fromUtf8(row.warning));
    }
  }
}

class BatteryWindowTest : public WindowTest {
protected:
  static QList<QLabel*> shownPanes(CChildFrame* window) {
    auto panes = window->findChild<QStatusBar*>()->findChildren<QLabel*>();
    // Hidden labels are dropped, so a pane not currently in the line, such as the unsaved count
    // while it is empty, is neither counted nor checked for overlap.
    panes.removeIf([](const QLabel* label) { return label->isHidden(); });
    return panes;
  }
  // Every shown pane lies inside the line, none over another.
  static ::testing::AssertionResult sideBySide(CChildFrame* window) {
    const auto panes = shownPanes(window);
    const QRect line = window->findChild<QStatusBar*>()->rect();
    // Each pane's geometry, in status-bar coordinates, must lie inside the bar's rect and meet no
    // other shown pane; the first violation ends the check with a message naming the panes
    // involved.
    for (const QLabel* pane : panes) {
      if (!line.contains(pane->geometry()))
        return ::testing::AssertionFailure() << "\"" << pane->text().toStdString() << "\" outside the line";
      for (const QLabel* other : panes)
        if (other != pane && other->geometry().intersects(pane->geometry()))
          return ::testing::AssertionFailure()
                 << "\"" << pane->text().toStdString() << "\" over \"" << other->text().toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
  }
  // ... and each shows its whole text.
  static ::testing::AssertionResult sideBySideWhole(CChildFrame* window) {
    // Cut text is checked first, so a message about a cut pane is given before any overlap
    // message.
    for (const QLabel* pane : shownPanes(window))
      if (!ShowsWholeText(*pane))
        return ::testing::AssertionFailure() << "\"" << pane->text().toStdString() << "\" cut";
    return sideBySide(window);
  }
};

// The first check comes 1 ms after attaching and the next only a day later, so within a test just
// the first check runs unless the interval is shortened.
ChildFrameOptions QuickBattery() {
  ChildFrameOptions options = FakeChildFrameSite::testOptions();
  options.firstBatteryCheck = 1ms;
  options.batteryInterval = 24h;
  return options;
}

TEST_F(BatteryWindowTest, FirstCheckShowsTheReadingAndWarnsOnlyWhenLowNeverWithANonsensePercentage) {
  for (const BatteryRow& row : kBatteryRows) {
    SCOPED_TRACE(row.value);
    // Warnings collect across the loop, so they are cleared before each row to count only that
    // row's.
    batteryWarnings.clear();
    auto camera = makeCamera();
    testcamera::FakeCamera* fake = nullptr;
    camera->setBatteryLevel(row.value);
    CChildFrame* window = attach(std::move(camera), &fake, QuickBattery());
    // The pane is read only after the fake camera has been asked for its status at least once; the
    // short pump lets the reply reach the pane and the warning box.
    ASSERT_TRUE(pumpUntil([&] { return fake->script().calls(testcamera::CameraOp::GetBatteryStatus) > 0; }));
    pumpFor(5ms);
    EXPECT_EQ(window->PaneText(4), QString::fromUtf8(row.pane));
    ASSERT_EQ(batteryWarnings.size(), row.warns ? 1u : 0u);
    if (row.warns) {
      EXPECT_EQ(batteryWarnings[0], QString::fromUtf8(row.warning));
      // 65539 and 65540 are 0x10003 and 0x10004 in decimal: the warning must give the named level,
      // never the raw reading.
      EXPECT_FALSE(batteryWarnings[0].contains(QStringLiteral("65539")));
      EXPECT_FALSE(batteryWarnings[0].contains(QStringLiteral("65540")));
    }
    // Deleting the window before the next row keeps each row's camera and warnings apart.
    delete window;
  }
}

TEST_F(BatteryWindowTest, ThisRunBoxStopsLaterWarningsAndLeavesTheStoredSettingAlone) {
  // The answer ticks the this-run checkbox, so the second round, at the same 10% reading, must
  // show no warning.
  batteryAnswer = [](CBatteryStatusNotification& box) { box.SetThisRunChecked(true); };
  for (int round = 0; round < 2; ++round) {
    auto camera = makeCamera();
    testcamera::FakeCamera* fake = nullptr;
    camera->setBatteryLevel(10);
    CChildFrame* window = attach(std::move(camera), &fake, QuickBattery());
    ASSERT_TRUE(pumpUntil([&] { return window->PaneText(4) == QStringLiteral("Battery: 10%"); }));
    delete window;
  }
  // One warning over two rounds: the run flag set in the first round is static and outlives the
  // window.
  EXPECT_EQ(batteryWarnings.size(), 1u);
  EXPECT_TRUE(CBatteryStatusNotification::IsSuppressedForRun());
  // The this-run choice is not written to the user's settings.
  EXPECT_FALSE(userSettings(*site)->GetDontShowBatteryStatus());
}

TEST_F(BatteryWindowTest, NeverBoxStoresTheChoiceAndAStoredChoiceSuppressesTheFirstWarning) {
  {
    // A box built directly for a 10% reading on a camera named Cam; its title carries that name.
    CBatteryStatusNotification box(10, QStringLiteral("Cam"), site->GetSettings());
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Battery Status - Cam"));
    // Through the box's own controls, as the user answers.
    box.show();
    // The checkbox is found by its object name; ticking it and pressing Ok sets both the run flag
    // and the stored setting.
    box.findChild<QCheckBox*>(QStringLiteral("control1016"))->setChecked(true);
    box.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(box.isVisible());
  }
  EXPECT_TRUE(CBatteryStatusNotification::IsSuppressedForRun());
  EXPECT_TRUE(userSettings(*site)->GetDontShowBatteryStatus());

  // The run flag is cleared so the following window can be silenced only by the stored setting.
  CBatteryStatusNotification::ClearRunFlagForTests();
  auto camera = makeCamera();
  camera->setBatteryLevel(10);
  CChildFrame* window = attach(std::move(camera), nullptr, QuickBattery());
  // Any pane text proves the first check ran; with the stored choice it must leave batteryWarnings
  // empty and set the run flag again.
  ASSERT_TRUE(pumpUntil([&] { return !window->PaneText(4).isEmpty(); }));
  EXPECT_TRUE(batteryWarnings.empty());
  EXPECT_TRUE(CBatteryStatusNotification::IsSuppressedForRun());
}

TEST_F(BatteryWindowTest, OkWithoutTheBoxesChangesNothing) {
  CBatteryStatusNotification box(10, QString(), site->GetSettings());
  box.accept();
  EXPECT_FALSE(CBatteryStatusNotification::IsSuppressedForRun());
  EXPECT_FALSE(userSettings(*site)->GetDontShowBatteryStatus());
}

TEST_F(BatteryWindowTest, AFailedReadingIsLoggedAndTheChecksGoOn) {
  ChildFrameOptions options = QuickBattery();
  // A 2 ms interval repeats the check, so the single failure injected into the next read is
  // followed by a successful one.
  options.batteryInterval = 2ms;
  auto camera = makeCamera();
  testcamera::FakeCamera* fake = nullptr;
  camera->setBatteryLevel(80);
  camera->script().failNext(testcamera::CameraOp::GetBatteryStatus, static_cast<HRESULT>(0x80004005u));
  CChildFrame* window = attach(std::move(camera), &fake, options);
  // The 80% pane shows a later call succeeded, and errorBoxes staying empty shows the failure
  // never reached the user.
  ASSERT_TRUE(pumpUntil([&] { return window->PaneText(4) == QStringLiteral("Battery: 80%"); }));
  EXPECT_GE(fake->script().calls(testcamera::CameraOp::GetBatteryStatus), 2);
  EXPECT_TRUE(errorBoxes.empty());

  // After disconnecting at most one more call is allowed; a check that kept running at a 2 ms
  // interval would make many more in 30 ms.
  window->MarkDisconnected();
  const int calls = fake->script().calls(testcamera::CameraOp::GetBatteryStatus);
  pumpFor(30ms);
  EXPECT_LE(fake->script().calls(testcamera::CameraOp::GetBatteryStatus), calls + 1);
}

TEST_F(BatteryWindowTest, BatteryStatusFromTheWorkerRunsTheCheck) {
  auto camera = makeCamera();
  testcamera::FakeCamera* fake = nullptr;
  camera->setBatteryLevel(0x10004);
  CChildFrame* window = attach(std::move(camera), &fake);
  // A status posted through the host, not the check timer, must itself run a check: the pane shows
  // Low!!! and one warning appears.
  window->GetHost()->PostStatus(5, 0);
  ASSERT_TRUE(pumpUntil([&] { return window->PaneText(4) == QStringLiteral("Battery: Low!!!"); }));
  EXPECT_EQ(batteryWarnings.size(), 1u);
}

TEST_F(BatteryWindowTest, EveryPaneShowsItsWidestTextWholeAndALongerStatusOrTheUnsavedCountWidensTheWindow) {
  // An MDI area with room for the widest line.
  site->mdiArea()->window()->resize(1200, 600);
  auto camera = makeCamera();
  camera->setBatteryLevel(100);
  CChildFrame* window = attach(std::move(camera), nullptr, QuickBattery());
  ASSERT_TRUE(pumpUntil([&] { return window->PaneText(4) == QStringLiteral("Battery: 100%"); }));
  // Loading at 100% and picture 999 of 999 fill their panes with wide texts, so the whole-text
  // check covers them too.
  window->ShowLoadingPercent(100);
  window->ShowPictureIndex(999, 999);
  for (const char* status :
       {"F=240 Z=21.0 LCD=Off", "F=240 Z=21.0 LCD=Off and a status far longer than that"}) {
    SCOPED_TRACE(status);
    window->SetStatusText(status);
    // Layout settles through the event loop, so the check is pumped until it holds; on timeout the
    // message names the offending pane.
    EXPECT_TRUE(pumpUntil([&] { return sideBySideWhole(window); })) << sideBySideWhole(window).message();
    // The count of unsaved pictures shows only while there are some.
    EXPECT_EQ(shownPanes(window).size(), 5);
  }

  // The first unsaved picture brings its count into the line: the window
  // grows, inside the MDI area, and no two panes share a place.
  const int before = window->width();
  // takeOne adds an unsaved picture, which brings a sixth pane; the window must widen for it yet
  // end inside the MDI viewport.
  takeOne(window);
  ASSERT_EQ(window->UnsavedCountText(), QStringLiteral("Unsaved: 1"));
  EXPECT_TRUE(pumpUntil([&] { return shownPanes(window).size() == 6 && sideBySideWhole(window); }))
      << sideBySideWhole(window).message();
  EXPECT_GT(window->width(), before);
  EXPECT_LE(window->geometry().right(), site->mdiArea()->viewport()->width());

  // A window made narrower than its line: the panes share its width, none over another.
  window->resize(before / 2, window->height());
  // At half width only containment and no overlap are required; the panes may cut their text.
  EXPECT_TRUE(pumpUntil([&] { return window->width() == before / 2 && sideBySide(window); }))
      << sideBySide(window).message();

  delete window;
}

} // namespace
} // namespace tarsel::frame::test

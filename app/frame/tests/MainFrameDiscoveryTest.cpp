/*
 * Drives the main frame through start-up, camera refresh and shutdown against scripted camera
 * families, then checks its windows, status panes, commands, stored settings and keyboard
 * handling. Each test adds TimedFamily objects with addFamily and shapes them by camera count,
 * enabled flag, per-camera names or a throwing override. It then builds options with optionsFor
 * and calls start, whose frame the test inspects as soon as it returns. The fixture's m_errors,
 * m_questions and m_refreshes record the dialogs and refreshes the frame raised, and each family's
 * script counts the calls that family received.
 */
#include "MainFrameTestSupport.h"

#include "app/core/ConnectedCameras.h"
#include "app/core/ResString.h"
#include "app/frame/ChildView.h"
#include "app/frame/CommandIds.h"
#include "app/frame/WindowIcons.h"
#include "app/frame/tests/PaneWidths.h"
#include "app/settings/WindowPlacement.h"
#include "app/testsupport/ModalDialogDriver.h"
#include "env/BrantelTakeError.h"
#include "hostapi/ITarselPersistentParams.h"
#include "hostapi/ITarselSettings.h"
#include "platform/Win32Error.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace std::chrono_literals;
using tarsel::frame::StatusPane;
using tarsel::frame::test::FrameTest;
using tarsel::frame::test::pumpFor;
using tarsel::frame::test::pumpUntil;
using tarsel::frame::test::setUserOption;
using tarsel::frame::test::TimedCamera;
using tarsel::frame::test::TimedFamily;
using tarsel::testcamera::CameraOp;
using tarsel::testcamera::FamilyOp;

namespace {

// Loads the string resource with this id and converts its UTF-8 text, so expectations compare
// against the frame's own resource text rather than a literal.
QString res(UINT id) {
  return QString::fromUtf8(CResString(id).c_str());
}

// Names the cameras of each enumeration after the current list.
void nameCameras(TimedFamily& family, const std::shared_ptr<std::vector<std::string>>& names) {
  // The setup runs for each camera of an enumeration and looks up its name by index through the
  // shared vector, so assigning new names to *names changes what the next refresh reports without
  // rebuilding the family.
  family.setTimedSetup([names](TimedCamera& camera) {
    const std::string& name = (*names)[static_cast<std::size_t>(camera.index())];
    camera.setNames(name, "ID-" + name, "TC-1");
  });
  // The count comes from the same vector, which keeps every camera index inside it; calling this
  // again after *names changes keeps count and names in step.
  family.setCameraCount(static_cast<int>(names->size()));
}

// Lists the camera name of each window in the frame's window order, with an empty string for a
// window holding no camera object, so one comparison checks both order and naming.
std::vector<std::string> windowNames(CMainFrame& frame) {
  std::vector<std::string> names;
  for (CChildFrame* window : frame.CameraWindows())
    names.push_back(window->GetCamera() ? window->GetCamera()->GetCameraName() : "");
  return names;
}

class MainFrameDiscovery : public FrameTest {};

} // namespace

// Three cameras from one family must give three connected windows in enumeration order, pane 1
// reading "3 Cameras", pane 0 showing resource 57345, exactly one refresh and no error dialog.
TEST_F(MainFrameDiscovery, StartUpOpensOneConnectedWindowPerCameraAndCountsThem) {
  TimedFamily& family = addFamily();
  family.setCameraCount(3);
  CMainFrame& frame = start(optionsFor({&family}));

  const auto windows = frame.CameraWindows();
  ASSERT_EQ(windows.size(), 3u);
  for (CChildFrame* window : windows)
    EXPECT_TRUE(window->IsCameraConnected());
  EXPECT_EQ(windowNames(frame),
            (std::vector<std::string>{"Test Camera 1", "Test Camera 2", "Test Camera 3"}));
  EXPECT_EQ(frame.PaneText(1), "3 Cameras");
  EXPECT_EQ(frame.PaneText(0), res(57345));
  EXPECT_EQ(m_refreshes, 1);
  EXPECT_TRUE(m_errors.empty());
  // Several new windows are not maximised.
  EXPECT_FALSE(windows.back()->isMaximized());
  // Icon 129 is the frame's, icon 156 every camera window's; they differ.
  const auto imageOf = [](const QIcon& icon) { return icon.pixmap(QSize(32, 32)).toImage(); };
  const QImage frameIcon = imageOf(frame.windowIcon());
  const QImage windowIcon = imageOf(windows.front()->windowIcon());
  // Two null images would compare equal, so both must exist before the equality checks below mean
  // anything.
  ASSERT_FALSE(frameIcon.isNull());
  ASSERT_FALSE(windowIcon.isNull());
  EXPECT_EQ(frameIcon, imageOf(tarsel::frame::WindowIcon(129)));
  EXPECT_EQ(windowIcon, imageOf(tarsel::frame::WindowIcon(156)));
  EXPECT_NE(frameIcon, windowIcon);
  for (CChildFrame* window : windows)
    EXPECT_EQ(imageOf(window->windowIcon()), windowIcon);
  // Every toolbar command has an icon of its own and the menu's text as its tip.
  const auto* toolbar = frame.findChild<QToolBar*>(QStringLiteral("MainToolbar"));
  ASSERT_NE(toolbar, nullptr);
  std::vector<QImage> icons;
  for (const QAction* action : toolbar->actions()) {
    SCOPED_TRACE(action->text().toStdString());
    const QImage icon = imageOf(action->icon());
    EXPECT_FALSE(icon.isNull());
    // Counting the new image among those already seen proves each action's picture differs from
    // every earlier one.
    EXPECT_EQ(std::count(icons.begin(), icons.end(), icon), 0);
    // The tip must be the start of the action text once mnemonic ampersands are removed; for
    // example, text "&Refresh" with tip "Refresh" passes.
    EXPECT_TRUE(action->text().remove('&').startsWith(action->toolTip()));
    icons.push_back(icon);
  }
  // The loop must have covered exactly twelve actions, each passing the checks above.
  EXPECT_EQ(icons.size(), 12u);
}

// A frame starting with one camera maximises its window, and the child view paints the
// BackgroundColor option read as a 0x00BBGGRR value.
TEST_F(MainFrameDiscovery, ALoneFirstWindowIsMaximisedAndPaintedInTheUsersBackgroundColour) {
  // 0x00204080 is read with its low byte as red, giving red 0x80, green 0x40 and blue 0x20, the
  // colour expected at the end.
  setUserOption("BackgroundColor", 0x00204080);
  TimedFamily& family = addFamily();
  family.setCameraCount(1);
  CMainFrame& frame = start(optionsFor({&family}));
  // The option changes once start has run, so a view built afterwards that still shows the first
  // colour proves the colour was taken at start-up.
  setUserOption("BackgroundColor", 0xE6FFD7);
  ASSERT_EQ(frame.CameraWindows().size(), 1u);
  EXPECT_TRUE(frame.CameraWindows().front()->isMaximized());
  // A fresh view of the window sized 40x30, so pixel (20,15) is its centre and away from any
  // border.
  CChildView view(frame.CameraWindows().front());
  view.resize(40, 30);
  const QImage image = view.viewport()->grab().toImage();
  // The colour is set through a static call, so it applies beyond this view; setting it back after
  // the grab keeps later views from inheriting the colour used here.
  CChildView::SetBackgroundColor(0xE6FFD7);
  EXPECT_EQ(image.pixelColor(20, 15), QColor(0x80, 0x40, 0x20));
}

// The first enumeration gives A and B, the second C and A. Refresh keeps both old windows in place
// and gives A's window the new device through one TakeOverFrom on its existing camera. It marks
// B's window disconnected and appends a window for C, so names read A, B, C and the counter reads
// 2.
TEST_F(MainFrameDiscovery, RefreshKeepsWindowsOfPresentCamerasMarksMissingOnesAndOpensOnlyNewOnes) {
  TimedFamily& family = addFamily();
  auto names = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"A", "B"});
  nameCameras(family, names);
  CMainFrame& frame = start(optionsFor({&family}));
  const auto before = frame.CameraWindows();
  ASSERT_EQ(before.size(), 2u);
  // Kept to prove that refresh reuses this camera object rather than swapping in the newly
  // enumerated one.
  ICameraHiLevel* cameraA = before[0]->GetCamera();

  *names = {"C", "A"};
  nameCameras(family, names);
  frame.RefreshCameras();

  const auto after = frame.CameraWindows();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  // A's window adopted the fresh object's device and kept its own camera.
  EXPECT_EQ(after[0]->GetCamera(), cameraA);
  EXPECT_EQ(static_cast<TimedCamera*>(cameraA)->script().calls(CameraOp::TakeOverFrom), 1);
  EXPECT_TRUE(after[0]->IsCameraConnected());
  EXPECT_FALSE(after[1]->IsCameraConnected());
  EXPECT_TRUE(after[2]->IsCameraConnected());
  EXPECT_EQ(windowNames(frame), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(frame.PaneText(1), "2 Cameras");
  // The new window joins others, so it is not maximised.
  EXPECT_FALSE(after[2]->isMaximized());
}

// Family order after the insert is DISABLED, THROWING, ENABLED. At start-up the throwing accessor
// is released once and costs neither a window nor an error dialog, while the disabled family is
// never asked for its cameras.
TEST_F(MainFrameDiscovery, ADisabledFamilyIsNeverEnumeratedAndAThrowingAccessorIsReleasedAndSkipped) {
  TimedFamily& disabled = addFamily("DISABLED");
  disabled.setEnabled(false);
  TimedFamily& enabled = addFamily("ENABLED");
  enabled.setCameraCount(2);
  MainFrameOptions options = optionsFor({&disabled, &enabled});
  int releases = 0;
  // Inserted at index 1 so the throwing entry sits between two working families and must not stop
  // the one after it.
  options.families.insert(options.families.begin() + 1,
                          {"THROWING", [](ITarselSettings*) -> IBaseSDK_Wr* { ThrowError(E_FAIL); },
                           [&releases] { ++releases; }});
  CMainFrame& frame = start(options);

  EXPECT_EQ(frame.CameraWindows().size(), 2u);
  EXPECT_EQ(disabled.script().calls(FamilyOp::EnumerateCameras), 0);
  EXPECT_EQ(enabled.script().calls(FamilyOp::EnumerateCameras), 1);
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(m_errors.empty());

  // The list gives the families that answered, in list order.
  IBaseSDK_Wr* list[3] = {};
  // A buffer declared to hold 2 is too small, so the call fails and writes back 3; with 3 it
  // succeeds and fills two slots, the disabled family included, because only the throwing accessor
  // gave no object.
  int count = 2;
  EXPECT_FALSE(frame.GetSdkList(list, &count));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(frame.GetSdkList(list, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(list[0], &disabled);
  EXPECT_EQ(list[1], &enabled);
  // Across the two list calls the throwing accessor was run and released once more, taking
  // releases from 1 to 2.
  EXPECT_EQ(releases, 2);
}

// With its only family disabled, start-up opens no window and shows resource 61230 and "0
// Cameras". It builds the family's settings page once, SelectCameraTypes returns 2, and still no
// question or error has been recorded.
TEST_F(MainFrameDiscovery, NoEnabledFamilyAndNoPageEndsWithNoCameraWithoutAnyDialog) {
  TimedFamily& family = addFamily();
  family.setEnabled(false);
  CMainFrame& frame = start(optionsFor({&family}));

  EXPECT_TRUE(frame.CameraWindows().empty());
  EXPECT_EQ(frame.PaneText(0), res(61230));
  EXPECT_EQ(frame.PaneText(1), "0 Cameras");
  EXPECT_EQ(family.script().calls(FamilyOp::CreateSettingsPage), 1);
  EXPECT_EQ(frame.SelectCameraTypes(), 2);
  EXPECT_TRUE(m_questions.empty());
  EXPECT_TRUE(m_errors.empty());
}

// The first family adds two cameras, then THROWER fails inside EnumerateCameras with 0x81020005;
// the whole list is dropped, so no window opens and start-up reports exactly one error.
TEST_F(MainFrameDiscovery, EnumerationFailureClearsTheListAndIsReportedOnce) {
  TimedFamily& family = addFamily();
  family.setCameraCount(2);
  MainFrameOptions options = optionsFor({&family});
  // A family whose list throws mid-way (after the first family added cameras).
  struct Thrower : TimedFamily {
    using TimedFamily::TimedFamily;
    int EnumerateCameras(HWND, IConnectedCameras*) override { ThrowError(0x81020005); }
  };
  auto thrower = std::make_shared<Thrower>("THROWER");
  // The accessor hands out the object kept alive by the shared pointer the lambda captures, and
  // the release does nothing because that pointer owns the object.
  options.families.push_back({"THROWER", [thrower](ITarselSettings*) { return thrower.get(); }, [] {}});
  options.child.hostStopDeadline = 5s;
  CMainFrame& frame = start(options);

  EXPECT_TRUE(frame.CameraWindows().empty());
  EXPECT_EQ(m_errors.size(), 1u);
  EXPECT_EQ(frame.PaneText(0), res(61230));
  CConnectedCameras list;
  // Calling FindCameras directly repeats the failure: the caller's list stays empty, the message
  // pane switches to resource 61225 and a second error is recorded.
  frame.FindCameras(&list);
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(frame.PaneText(0), res(61225));
  EXPECT_EQ(m_errors.size(), 2u);
}

// With no camera, camera commands are disabled while frame commands follow their own conditions;
// once a refresh adds one camera and its window is active, the camera commands enable.
TEST_F(MainFrameDiscovery, CameraCommandsFollowTheActiveWindowAndFrameCommandsTheirOwnTests) {
  TimedFamily& family = addFamily();
  family.setCameraCount(0);
  CMainFrame& frame = start(optionsFor({&family}));

  namespace cmd = tarsel::frame::cmd;
  EXPECT_FALSE(frame.CommandState(cmd::TakePicture).enabled);
  EXPECT_FALSE(frame.CommandState(cmd::AllCamerasTakePicture).enabled);
  EXPECT_FALSE(frame.CommandState(cmd::CaptureProperties).enabled);
  EXPECT_TRUE(frame.CommandState(cmd::RefreshCameras).enabled);
  for (const UINT id : {cmd::SaveAll, cmd::TimeLapse})
    EXPECT_FALSE(frame.CommandState(id).enabled) << id;
  for (const UINT id : {cmd::DiagnosticsReport, cmd::Options})
    EXPECT_TRUE(frame.CommandState(id).enabled) << id;
  // Every listed id must resolve to an action; an id the frame does not register fails here with
  // its number printed.
  for (const UINT id : {cmd::SelectCameraTypes,
                        cmd::RefreshCameras,
                        cmd::DisplayManual,
                        cmd::SaveAll,
                        cmd::AllCamerasTakePicture,
                        cmd::TimeLapse,
                        cmd::Options,
                        cmd::DiagnosticsReport,
                        cmd::TakePicture,
                        cmd::CancelBracketing,
                        cmd::Zoom100,
                        cmd::Zoom50,
                        cmd::Zoom25,
                        cmd::PreviousPicture,
                        cmd::NextPicture,
                        cmd::DeletePicture,
                        cmd::CancelSeries,
                        cmd::RotateClockwise,
                        cmd::RotateCounterclockwise,
                        cmd::EditCopy,
                        cmd::FileSaveAs,
                        cmd::SaveSeries,
                        cmd::ShowPreview,
                        cmd::CaptureProperties,
                        cmd::LcdOn,
                        cmd::LcdOff,
                        cmd::CameraInfo,
                        cmd::DetectCapabilities,
                        cmd::DownloadAllPictures,
                        cmd::AdvancedSettings,
                        cmd::SaveCaptureSettings,
                        cmd::LoadCaptureSettings,
                        cmd::FileClose,
                        cmd::ViewStatusBar})
    EXPECT_NE(frame.CommandAction(id), nullptr) << id;

  family.setCameraCount(1);
  frame.RunCommand(cmd::RefreshCameras);
  ASSERT_EQ(frame.CameraWindows().size(), 1u);
  // Activation goes through the MDI area, so ActiveCameraWindow is checked against Qt's own active
  // sub-window.
  frame.MdiArea()->setActiveSubWindow(frame.CameraWindows().front());
  ASSERT_EQ(frame.ActiveCameraWindow(), frame.CameraWindows().front());
  EXPECT_TRUE(frame.CommandState(cmd::TakePicture).enabled);
  EXPECT_TRUE(frame.CommandState(cmd::AllCamerasTakePicture).enabled);
  EXPECT_TRUE(frame.CommandState(cmd::CaptureProperties).enabled);
  // The action itself must be enabled as well as the computed state, so the toolbar and
  // CommandState agree.
  EXPECT_TRUE(frame.CommandAction(cmd::AllCamerasTakePicture)->isEnabled());
}

namespace {

// Writes the persistent capture-dialog flag, asserting that both calls return 0, and releases the
// reference that GetPersistentParams handed out.
void setCaptureDialogShown(ITarselSettings* settings, bool shown) {
  ITarselPersistentParams* params = nullptr;
  ASSERT_EQ(settings->GetPersistentParams(&params, false), 0);
  EXPECT_EQ(params->SetCaptureDlgShown(shown), 0);
  params->Release();
}

// Reads the flag back, treats a failing GetPersistentParams as false, and releases the params
// reference after reading.
bool captureDialogShown(ITarselSettings* settings) {
  ITarselPersistentParams* params = nullptr;
  if (settings->GetPersistentParams(&params, true) != 0)
    return false;
  const bool shown = params->GetCaptureDlgShown();
  params->Release();
  return shown;
}

} // namespace

// Each row starts a fresh frame with the stored capture-dialog flag set. A plain start shows the
// capture dialog, while /AUTOSTART or -AUTOSTART leaves it hidden and brings up the time-lapse
// dialog, which the helper closes and counts.
TEST_F(MainFrameDiscovery, StartUpRestoresTheAllCamerasViewUnlessAutostartIsGiven) {
  struct Row {
    QStringList arguments;
    bool shown;
  };
  for (const Row& row :
       {Row{{"Tarsel"}, true}, Row{{"Tarsel", "/AUTOSTART"}, false}, Row{{"Tarsel", "-AUTOSTART"}, false}}) {
    SCOPED_TRACE(row.arguments.join(' ').toStdString());
    TimedFamily& family = addFamily();
    family.setCameraCount(1);
    // Set before every start, so each row reads the same stored flag whatever the previous row's
    // close wrote.
    setCaptureDialogShown(settings(), true);
    MainFrameOptions options = optionsFor({&family});
    options.arguments = row.arguments;
    int timeLapseDialogs = 0;
    if (!row.shown)
      tarsel::frame::test::closeTimeLapseDialogWhenShown(timeLapseDialogs);
    CMainFrame& frame = start(options);
    // In autostart rows this waits for the helper to have closed one time-lapse dialog; in plain
    // rows the count stays 0 and the wait ends at once.
    EXPECT_TRUE(pumpUntil([&] { return timeLapseDialogs == (row.shown ? 0 : 1); }));
    EXPECT_EQ(frame.IsCaptureDialogShown(), row.shown);
    // Destroying the frame writes the flag back, so the read below sees what this row's frame
    // stored.
    destroyFrame();
    // Closing stores the flag as it was.
    EXPECT_EQ(captureDialogShown(settings()), row.shown);
  }
}

namespace {

// The primary screen's available geometry, against which stored places are judged.
QRect workArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// A place stored 40 pixels past the work area's right edge comes back with its size and top
// unchanged, moved left so one title-bar height of the frame stays on screen. For example, with a
// 1920-wide area at x 0 and a title bar of 30, the frame's outer left edge lands at 1890.
TEST_F(MainFrameDiscovery, AStoredPlaceBeyondTheRightEdgeComesBackReachableAndClosingStoresTheWindowsOwn) {
  const QRect work = workArea();
  {
    tarsel::settings::WindowPlacement stored;
    stored.x = work.x() + work.width() + 40;
    stored.y = work.y() + 100;
    stored.width = 640;
    stored.height = 480;
    // Serialised with WindowPlacement and written as the raw last-window-place bytes.
    const auto bytes = stored.toBytes();
    ITarselPersistentParams* params = nullptr;
    ASSERT_EQ(settings()->GetPersistentParams(&params, false), 0);
    EXPECT_EQ(params->SetLastWinPlace(bytes.data(), static_cast<DWORD>(bytes.size())), 0);
    params->Release();
  }
  TimedFamily& family = addFamily();
  CMainFrame& frame = start(optionsFor({&family}));
  // Its size, its height on the screen, a title bar's height of it on the screen's right.
  const int m = frame.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &frame);
  EXPECT_EQ(frame.size(), QSize(640, 480));
  EXPECT_EQ(frame.geometry().y(), work.y() + 100);
  EXPECT_EQ(frame.frameGeometry().x(), work.x() + work.width() - m);

  // Left partly off the right edge, then closed: stored as the user left it.
  frame.move(work.x() + 650, work.y() + 20);
  const QRect left = frame.geometry();
  EXPECT_TRUE(frame.close());
  ITarselPersistentParams* params = nullptr;
  ASSERT_EQ(settings()->GetPersistentParams(&params, true), 0);
  // 64 bytes are offered for the serialised place, and size comes back as the count written;
  // fromBytes gives an empty result for data it rejects, hence the assertion.
  BYTE bytes[64] = {};
  DWORD size = sizeof bytes;
  EXPECT_EQ(params->GetLastWinPlace(bytes, &size), 0);
  params->Release();
  const auto placement = tarsel::settings::WindowPlacement::fromBytes(bytes, size);
  ASSERT_TRUE(placement);
  // The stored rectangle is the geometry as the user left it, not pulled back on screen as it is
  // at start-up.
  EXPECT_EQ(QRect(placement->x, placement->y, placement->width, placement->height), left);
}

// Ctrl+Tab and Ctrl+Shift+Tab in a modal dialog owned by a camera window switch the dialog's own
// tab pages and never move MDI activation to the second camera window; the same keys in a Qt::Tool
// window of that camera leave activation alone too.
TEST_F(MainFrameDiscovery, CtrlTabInAModalDialogOfACameraWindowStaysInTheDialog) {
  TimedFamily& family = addFamily();
  family.setCameraCount(2);
  CMainFrame& frame = start(optionsFor({&family}));
  ASSERT_EQ(frame.CameraWindows().size(), 2u);
  CChildFrame* first = frame.CameraWindows()[0];
  first->ActivateInMdiClient();
  ASSERT_EQ(frame.ActiveCameraWindow(), first);

  // A dialog of the first camera's window, with pages of its own.
  QDialog dialog(first);
  auto* pages = new QTabWidget(&dialog);
  auto* name = new QLineEdit;
  pages->addTab(name, QStringLiteral("One"));
  pages->addTab(new QLineEdit, QStringLiteral("Two"));
  (new QVBoxLayout(&dialog))->addWidget(pages);
  std::vector<int> shownPages;
  std::vector<CChildFrame*> activeWindows;
  // The step returns false until the dialog is the active window, so the driver keeps calling it;
  // after the keys it accepts the dialog and returns true to stop.
  tarsel::test::driveModalDialog<QDialog>(
      &dialog,
      [&](QDialog& shown) {
        // The keys go where the user's would: to the active dialog's focus.
        if (QApplication::activeWindow() != &shown)
          return false;
        name->setFocus();
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Tab, Qt::ControlModifier}, {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}};
        for (const auto& [key, modifiers] : keys) {
          QTest::keyClick(QApplication::focusWidget(), key, modifiers);
          shownPages.push_back(pages->currentIndex());
          activeWindows.push_back(frame.ActiveCameraWindow());
        }
        shown.accept();
        return true;
      },
      20s);
  // exec runs its own event loop, inside which the driver calls the step.
  dialog.exec();
  EXPECT_EQ(shownPages, (std::vector<int>{1, 0}));
  EXPECT_EQ(activeWindows, (std::vector<CChildFrame*>{first, first}));
  EXPECT_EQ(frame.ActiveCameraWindow(), first);

  // The same keys in a tool window of the camera's, as its capture properties are.
  QDialog tool(first, Qt::Tool);
  auto* field = new QLineEdit(&tool);
  tool.show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(frame.ActiveCameraWindow(), first);
}

// With no camera the stored status text reads "No Camera". Both resource 57345 and an emptied
// message pane show that stored text, other messages show as given, and SetFrameStatus replaces
// the stored text. The fixed panes are written by StatusPane and read back by bar position.
TEST_F(MainFrameDiscovery, TheStoredStatusTextStandsInForTheIdleMessage) {
  TimedFamily& family = addFamily();
  family.setCameraCount(0);
  CMainFrame& frame = start(optionsFor({&family}));
  ASSERT_EQ(frame.PaneText(0), "No Camera");

  // A camera window's "Ready" shows the stored text; its other texts show as they are.
  frame.SetPane(StatusPane::Message, res(57345));
  EXPECT_EQ(frame.PaneText(0), "No Camera");
  frame.SetPane(StatusPane::Message, "Taking picture...");
  EXPECT_EQ(frame.PaneText(0), "Taking picture...");
  // The idle message (an emptied message pane) brings the stored text back.
  frame.statusBar()->clearMessage();
  EXPECT_EQ(frame.PaneText(0), "No Camera");

  frame.SetFrameStatus(61233);
  EXPECT_EQ(frame.PaneText(0), "Taking Pictures");
  // Writing each pane's bar position as its text and reading positions 1 to 5 proves that
  // MainBarIndex maps these five panes onto 1 to 5 once each, while position 7 stays empty.
  const StatusPane fixed[] = {StatusPane::Cameras, StatusPane::Loading, StatusPane::PictureIndex,
                              StatusPane::CameraStatus, StatusPane::Battery};
  for (const StatusPane pane : fixed)
    frame.SetPane(pane, QString::number(tarsel::frame::MainBarIndex(pane)));
  for (int pane = 1; pane <= 5; ++pane)
    EXPECT_EQ(frame.PaneText(pane), QString::number(pane));
  EXPECT_EQ(frame.PaneText(7), "");

  // Each pane at least as wide as it always was, and wide enough for its widest texts.
  const char* widest[] = {"99 Cameras", "Loading: 100%", "Picture 999 of 999", "F=240 Z=21.0 LCD=Off",
                          "Battery: Low!!!"};
  // widest is ordered by bar position, so MainBarIndex minus 1 picks each pane's text.
  for (const StatusPane pane : fixed)
    frame.SetPane(pane, widest[tarsel::frame::MainBarIndex(pane) - 1]);
  // Lets the status bar lay out after the text changes, before widths are read.
  pumpFor(5ms);
  // Pane labels are the status bar's QLabels that carry an indicator property, collected with that
  // id so sorting orders them by it.
  std::vector<std::pair<uint, QLabel*>> panes;
  for (QLabel* label : frame.statusBar()->findChildren<QLabel*>())
    if (label->property("indicator").isValid())
      panes.emplace_back(label->property("indicator").toUInt(), label);
  std::sort(panes.begin(), panes.end());
  ASSERT_EQ(panes.size(), 5u);
  const int classic[] = {80, 80, 80, 150, 80};
  for (std::size_t i = 0; i < panes.size(); ++i) {
    // The ids must run on from 32835, so sorted entry i is bar position i+1, and classic[i] and
    // widest[i] refer to the same pane.
    EXPECT_EQ(panes[i].first, 32835 + i);
    EXPECT_GE(panes[i].second->width(), classic[i]);
    EXPECT_TRUE(tarsel::frame::test::ShowsWholeText(*panes[i].second)) << widest[i];
  }
}

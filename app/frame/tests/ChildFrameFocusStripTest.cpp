/*
 * Tests the focus strip that a camera window's view shows for a focus series: its size, the square
 * dragged inside the sample, a double-click choosing a sample's focus, starting a series, and
 * saving every picture under a name from its focus. startSeries builds the series from test JPEGs
 * each carrying a focus command, adds each to the host and shows it, and mouse sends synthetic
 * events to the view's viewport. Saving uses a folder hook in place of the folder dialog, and a
 * lowered file-size limit forces a write to fail part-way.
 */
#include "app/frame/ChildView.h"
#include "app/frame/FocusStrip.h"
#include "app/frame/tests/FakeChildFrameSite.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/pictures/CamExtraCommand.h"
#include "app/pictures/PictureFromCamera.h"
#include "app/settings/SettingsAccess.h"
#include "app/testcamera/TestJpeg.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>

namespace tarsel::frame::test {
namespace {

using testcamera::CameraOp;
using testcamera::FakeCamera;

struct Focus {
  std::int32_t mode;
  std::int32_t value;
};

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FocusStripTest : public WindowTest {
protected:
  // A window whose series holds one 800 x 600 picture per focus setting
  // (mode 0: no command), shown as a focus series.
  void startSeries(std::initializer_list<Focus> settings) {
    // attach stores the fake camera in camera; each picture gets its own seed so the pictures'
    // bytes differ.
    window = attach(makeCamera(), &camera);
    view = window->View();
    view->ShowFocusStrip(true);
    unsigned seed = 1;
    for (const Focus focus : settings) {
      CRefPtr<IPictureFromCamera> picture(new CPictureFromCamera);
      const std::vector<BYTE> bytes = testcamera::makeTestJpeg(800, 600, seed++);
      picture->SetImage(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, nullptr);
      CCamExtraCommand command;
      // Mode 0 leaves the command empty, so that picture is labelled Unknown.
      if (focus.mode != 0)
        command.SetCommand(focus.mode, focus.value);
      picture->SetExtraCommand(&command);
      picture->Decode(1, 1);
      window->GetHost()->AddToSeries(picture.get());
      view->ShowPicture(picture.get(), true);
    }
  }

  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    // A release carries no held buttons; press, move and double-click hold the given button.
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(view->viewport()->mapToGlobal(at)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &event);
  }
  // The strip's rects are in content coordinates; subtracting the scroll offset gives viewport
  // coordinates for mouse.
  QPoint onScreen(QPoint content) const { return content - view->ScrollOffset(); }

  CChildFrame* window = nullptr;
  FakeCamera* camera = nullptr;
  CChildView* view = nullptr;
};

TEST_F(FocusStripTest, TheStripIsAsWideAsItsSamplesOrItsPictureAndAClickInAGapChoosesNothing) {
  startSeries({{4, 120}, {1, 0}, {2, 0}});
  CFocusStrip& strip = view->FocusStrip();
  ASSERT_TRUE(strip.HasSample());
  // A quarter of an 800 x 600 picture, 200 x 150, lying below the band of samples.
  EXPECT_EQ(strip.SampleRect().size(), QSize(200, 150));
  EXPECT_EQ(strip.GetWidth(), 304);
  EXPECT_GT(strip.SampleRect().top(), CFocusStrip::kSamplesBand);
  EXPECT_EQ(strip.GetHeight(), strip.SampleRect().bottom() + 1);
  EXPECT_EQ(view->GetImageWidth(nullptr), 304);
  EXPECT_TRUE(strip.SampleRect().contains(strip.Square()));

  // These x positions fall between samples, so no focus is applied and the strip and series stay.
  for (const int x : {100, 101, 202, 203})
    mouse(QEvent::MouseButtonDblClick, QPoint(x, 50));
  EXPECT_EQ(camera->script().calls(CameraOp::ApplyFocusSettings), 0);
  EXPECT_TRUE(view->IsFocusStripShown());
  EXPECT_EQ(window->GetHost()->GetPictureCount(), 3);

  // One picture: the quarter-size picture is wider than the sample.
  view->ShowFocusStrip(false);
  view->ShowPicture(nullptr, true);
  window->GetHost()->ClearPictures();
  CRefPtr<IPictureFromCamera> big(new CPictureFromCamera);
  const std::vector<BYTE> bytes = testcamera::makeTestJpeg(1600, 1200, 9);
  big->SetImage(bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, nullptr);
  window->GetHost()->AddToSeries(big.get());
  view->ShowFocusStrip(true);
  view->ShowPicture(big.get(), true);
  // A 1600 x 1200 picture at a quarter is 400 wide and sets the strip's width; with no focus
  // command its label is Unknown.
  EXPECT_EQ(strip.GetWidth(), 400);
  EXPECT_EQ(CFocusStrip::Label(big.get()), QStringLiteral("Unknown"));
  // Painting once runs the drawing code with this layout.
  view->viewport()->grab();
}

TEST_F(FocusStripTest, TheSquareFollowsTheDragOnlyInsideThePictureAndNeverSticksOut) {
  startSeries({{4, 120}, {4, 140}});
  CFocusStrip& strip = view->FocusStrip();
  const QRect sample = strip.SampleRect();
  // The drag holds the square by its centre; offset keeps the pointer at the same place relative
  // to the square's corner.
  const QPoint grip = strip.Square().center();
  const QPoint offset = grip - strip.Square().topLeft();

  mouse(QEvent::MouseButtonPress, onScreen(grip));
  mouse(QEvent::MouseMove, onScreen(sample.topLeft() + QPoint(40, 30) + offset));
  // A move inside the sample puts the square's corner 40, 30 from the sample's corner.
  EXPECT_EQ(strip.Square().topLeft(), sample.topLeft() + QPoint(40, 30));
  const QRect inside = strip.Square();
  // Near the corner the point is inside, the square would not be.
  mouse(QEvent::MouseMove, onScreen(sample.bottomRight() - QPoint(2, 2)));
  EXPECT_TRUE(sample.contains(strip.Square()));
  EXPECT_EQ(strip.Square().bottomRight(), sample.bottomRight());
  // Back inside, then beyond the sample: a point outside the picture leaves the square where it
  // was, and so does the release there.
  mouse(QEvent::MouseMove, onScreen(inside.topLeft() + offset));
  mouse(QEvent::MouseMove, onScreen(sample.bottomRight() + QPoint(30, 30)));
  mouse(QEvent::MouseButtonRelease, onScreen(sample.bottomRight() + QPoint(30, 30)));
  EXPECT_EQ(strip.Square(), inside);
  view->viewport()->grab();
}

TEST_F(FocusStripTest, ADoubleClickAppliesThatSamplesFocusEndsTheSeriesAndTakesOnePicture) {
  startSeries({{4, 120}, {4, 140}, {1, 0}});
  const int reports = camera->script().calls(CameraOp::ReportStatus);
  // x 152 lies on the second sample, mode 4 at 140, so that focus is applied.
  mouse(QEvent::MouseButtonDblClick, QPoint(102 + 50, 50));
  std::int32_t mode = 0;
  std::int32_t position = 0;
  ASSERT_TRUE(camera->lastFocus(&mode, &position));
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(position, 140);
  // Applying reports status once, closes the strip and clears its sample.
  EXPECT_EQ(camera->script().calls(CameraOp::ReportStatus), reports + 1);
  EXPECT_FALSE(view->IsFocusStripShown());
  EXPECT_FALSE(view->FocusStrip().HasSample());
  // The pump after the window goes idle gives any extra take time to show in the count.
  ASSERT_TRUE(pumpUntil([&] { return !window->IsBusy(); }));
  pumpFor(20ms);
  EXPECT_EQ(camera->picturesTaken(), 1);
  ASSERT_EQ(window->GetHost()->GetPictureCount(), 1);
  // Taken with an empty command: the camera keeps the focus just applied.
  const ICamExtraCommand* command = window->GetHost()->GetPicture(0)->GetExtraCommand();
  std::int32_t unused = 0;
  EXPECT_TRUE(!command || !command->GetCommand(&unused, &unused));
}

TEST_F(FocusStripTest, ASeriesKeepsThePicturesWhenOneCannotBeRescuedAndCountsNoneUnsavedAfterClearing) {
  window = attach(makeCamera(), &camera);
  host::CConnectedCameraHost* host = window->GetHost();
  // A picture without bytes cannot be written to the rescue folder.
  CRefPtr<IPictureFromCamera> empty(new CPictureFromCamera);
  host->AddToSeries(empty.get());
  host->MarkUnsaved(empty.get());
  // Starting a series first writes unsaved pictures to the rescue folder; failing for the empty
  // one, it keeps the series and does not show the strip.
  window->BeginFocusSeries();
  EXPECT_FALSE(window->View()->IsFocusStripShown());
  EXPECT_EQ(host->GetPictureCount(), 1);

  // With a picture that can be written the series starts: the host is emptied and the unsaved
  // count cleared.
  host->ClearPictures();
  takeOne(window);
  ASSERT_FALSE(window->UnsavedCountText().isEmpty());
  window->BeginFocusSeries();
  EXPECT_TRUE(window->View()->IsFocusStripShown());
  EXPECT_EQ(host->GetPictureCount(), 0);
  EXPECT_TRUE(window->UnsavedCountText().isEmpty());
}

TEST_F(FocusStripTest, SavingNamesFilesAfterTheirFocusAsksBeforeReplacingAndLeavesNoPartialFile) {
  // Names come from index and focus: a position, Auto, Macro, and Unknown for no command.
  startSeries({{4, 120}, {1, 0}, {2, 0}, {0, 0}});
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  const std::string names[] = {"000_F_120.JPG", "001_F_Auto.JPG", "002_F_Macro.JPG", "003_Unknown.JPG"};
  // A file already under the second name makes saving ask before replacing it.
  std::ofstream(folder + names[1]) << "old";
  CFocusStrip::SetFolderHook([&](const QString& title, const QString&) {
    EXPECT_EQ(title, QStringLiteral("Select folder where pictures will be saved"));
    return dir.path();
  });
  // Saving starts as the user does, through the context-menu action whose data is
  // SaveAllFocusingImages.
  const auto saveAll = [&] {
    const std::unique_ptr<QMenu> menu = view->CreateContextMenu();
    for (QAction* action : menu->actions())
      if (action->data().toUInt() == cmd::SaveAllFocusingImages)
        action->trigger();
  };
  const auto bytesOf = [&](int index) {
    const auto bytes = window->GetHost()->GetPicture(index)->GetDataSnapshot();
    return std::string(bytes->begin(), bytes->end());
  };

  // Cancel keeps the old file, the other three are written with the pictures' bytes, and the
  // folder is stored with its trailing slash.
  answers = {ui::IDCANCEL};
  saveAll();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].text.startsWith(QString::fromStdString("File " + folder + names[1] + " exist.")));
  EXPECT_EQ(questions[0].buttons, ui::Buttons::OkCancel);
  EXPECT_EQ(fileBytes(folder + names[1]), "old");
  for (const int i : {0, 2, 3})
    EXPECT_EQ(fileBytes(folder + names[i]), bytesOf(i)) << names[i];
  const auto params = settings::OpenPersistentParams(site->GetSettings(), true);
  char stored[260] = {};
  DWORD size = sizeof stored;
  ASSERT_EQ(params->GetLastFocusingImagesDir(stored, &size), 0);
  EXPECT_EQ(std::string(stored), folder);

  // The second save finds all four files and asks four times; only the OK, given for the second
  // name, replaces a file.
  answers = {ui::IDCANCEL, ui::IDOK, ui::IDCANCEL, ui::IDCANCEL};
  questions.clear();
  saveAll();
  EXPECT_EQ(questions.size(), 4u);
  EXPECT_EQ(fileBytes(folder + names[1]), bytesOf(1));

  // A write that fails half-way removes the part it wrote.
  std::filesystem::remove(folder + names[0]);
  // SIGXFSZ is ignored so that going past the 1000-byte limit fails the write instead of ending
  // the process; limit and handler are restored right after.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const rlimit saved = limit;
  limit.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  // Saving picture 0 directly must fail part-way, remove the partial file and show an error
  // question.
  view->FocusStrip().SavePicture(window->GetHost()->GetPicture(0), 0);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(std::filesystem::exists(folder + names[0]));
  ASSERT_FALSE(questions.empty());
  EXPECT_TRUE(questions.back().text.startsWith(QStringLiteral("Error writing file")));
  EXPECT_EQ(questions.back().icon, ui::Icon::Error);

  // The hook is cleared so later tests do not use this test's folder.
  CFocusStrip::SetFolderHook({});
}

} // namespace
} // namespace tarsel::frame::test

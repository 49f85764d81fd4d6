// Stored placements applied to, and read from, offscreen top-level windows,
// whose frames the offscreen platform draws once they are shown, on the two
// screens the tests' platform configuration gives; a tool window kept at the
// user's place on the right screen though the window system moves it.
#include "app/ui/RestoreWindowPlacement.h"
#include "app/ui/UserWindowPlace.h"

#include "app/testsupport/EventPump.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using tarsel::settings::WindowPlacement;

// The primary screen's area without panels, used as the origin for the positions in the
// single-screen cases.
QRect workArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

// Only position and size are set; every other field, such as maximized, keeps its default.
WindowPlacement placementAt(int x, int y, int w, int h) {
  WindowPlacement p;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  return p;
}

// Serialises the placement as a stored record would be and passes its bytes and length.
// useCurrentSize defaults to false.
bool restore(QWidget& window, const WindowPlacement& p, bool useCurrentSize = false) {
  const auto bytes = p.toBytes();
  return RestoreWindowPlacement(&window, bytes.data(), static_cast<DWORD>(bytes.size()), useCurrentSize);
}

// The frame the offscreen platform draws around a shown window.
QMargins frameOf(const QWidget& window) {
  // Each margin is the distance between the frame rectangle and the client rectangle on that side.
  // right() and bottom() are inclusive on both rectangles, so their differences are exact.
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

TEST(RestoreWindowPlacement, APlaceKeepsItsSizeAndMovesOnlyAsFarAsItsTitleBarNeedsToBeReached) {
  // Two screens side by side (TwoScreens.json): 1024x768, and 1280x1024 on its right.
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_EQ(screens.size(), 2);
  const QRect left = screens[0]->availableGeometry();
  const QRect right = screens[1]->availableGeometry();
  // The screens must touch: one pixel right of the left screen's top-right corner is the right
  // screen's top-left corner.
  ASSERT_EQ(left.topRight() + QPoint(1, 0), right.topLeft());
  ASSERT_GT(right.height(), left.height());
  QWidget window;
  window.setGeometry(left.x() + 50, left.y() + 50, 60, 40);
  window.show();
  const QMargins frame = frameOf(window);
  ASSERT_GT(frame.top(), 0);
  // m is how much of the title bar a restored window must keep within reach on a screen.
  const int m = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  // One past the right screen's last column.
  const int end = right.x() + right.width();
  struct Row {
    const char* why;
    QRect stored;
    QPoint frameAt;
  };
  // A null frameAt means the stored client position is kept, so the frame sits at that position
  // minus the frame's left and top. Otherwise, for example, "below the right screen" moves the
  // frame to y = 1024 - m, leaving m pixels of it on the screen. "Gone, up and left" puts the
  // frame's right edge m pixels past left.x(), because the outer width is 300 plus both side
  // margins.
  const Row rows[] = {
      {"across the two screens", QRect(900, 100, 400, 300), {}},
      {"below the left screen, on the taller right one", QRect(900, 900, 400, 300), {}},
      {"partly off the left edge", QRect(left.x() - 250, 100, 300, 200), {}},
      {"partly off the right edge", QRect(end - 100, 100, 300, 200), {}},
      {"larger than both screens", QRect(10, 20, 3000, 2000), {}},
      {"beyond the right edge", QRect(end + 40, 100, 300, 200), QPoint(end - m, 100 - frame.top())},
      {"the title bar above the screen", QRect(900, 0, 400, 300), QPoint(900 - frame.left(), 0)},
      {"below the right screen", QRect(1500, 1030, 300, 200), QPoint(1500 - frame.left(), 1024 - m)},
      {"on a monitor that is gone, up and left", QRect(-4000, -5000, 300, 200),
       QPoint(left.x() - frame.left() - 300 - frame.right() + m, 0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(restore(
        window, placementAt(row.stored.x(), row.stored.y(), row.stored.width(), row.stored.height())));
    // In every row the size comes back unchanged; only the position is ever adjusted.
    EXPECT_EQ(window.size(), row.stored.size());
    EXPECT_EQ(window.frameGeometry().topLeft(),
              row.frameAt.isNull() ? row.stored.topLeft() - QPoint(frame.left(), frame.top()) : row.frameAt);
  }
}

TEST(RestoreWindowPlacement, ThePlacementStoredIsTheWindowsOwnWhereverItWasLeft) {
  const QRect work = workArea();
  QWidget window;
  window.setGeometry(work.x() + 30, work.y() + 40, 320, 240);
  window.show();
  // The stored position is the client area's, not the frame's.
  EXPECT_EQ(placementAt(work.x() + 30, work.y() + 40, 320, 240), GetWindowPlacement(&window));
  // Dragged up and left, its title bar off the screen: stored as it is.
  window.move(work.x() - 100, work.y() - 80);
  // move() places the frame, so the client position is the frame position plus the frame's left
  // and top. The result is stored even though it lies off the screen.
  EXPECT_EQ(GetWindowPlacement(&window),
            placementAt(window.x() + frameOf(window).left(), window.y() + frameOf(window).top(), 320, 240));
}

TEST(RestoreWindowPlacement, UseCurrentSizeKeepsTheWindowsSize) {
  const QRect work = workArea();
  QWidget window;
  window.resize(123, 77);
  // With useCurrentSize, the record supplies only the position; the size stays 123x77 instead of
  // 400x300.
  ASSERT_TRUE(restore(window, placementAt(work.x() + 65, work.y() + 66, 400, 300), true));
  EXPECT_EQ(QRect(work.x() + 65, work.y() + 66, 123, 77), window.geometry());
}

TEST(RestoreWindowPlacement, RefusesForeignRecords) {
  const QRect work = workArea();
  QWidget window;
  window.setGeometry(work.x() + 1, work.y() + 2, 60, 40);
  const QRect before = window.geometry();

  // A record of another layout, a short one, an empty one.
  std::vector<BYTE> foreign(44, 0);
  // A 44-byte record that announces its own length of 44 is not of this layout, so it is refused.
  foreign[0] = 44;
  EXPECT_FALSE(RestoreWindowPlacement(&window, foreign.data(), 44, false));
  const auto good = placementAt(work.x() + 10, work.y() + 10, 100, 100).toBytes();
  // The same valid record cut to 27 bytes is refused, and so is any call with no bytes or with no
  // window.
  EXPECT_FALSE(RestoreWindowPlacement(&window, good.data(), 27, false));
  EXPECT_FALSE(RestoreWindowPlacement(&window, nullptr, 0, false));
  EXPECT_FALSE(RestoreWindowPlacement(nullptr, good.data(), 28, false));

  // None of the refused calls moved or resized the window.
  EXPECT_EQ(before, window.geometry());
}

TEST(RestoreWindowPlacement, AMaximisedPlacementMaximisesAndTheRecordRoundTrips) {
  const QRect work = workArea();
  QWidget window;
  window.setGeometry(work.x() + 60, work.y() + 70, 320, 240);
  // Read from a window that has not been shown, the placement is its geometry.
  WindowPlacement stored = GetWindowPlacement(&window);
  EXPECT_EQ(placementAt(work.x() + 60, work.y() + 70, 320, 240), stored);

  QWidget other;
  stored.maximized = true;
  ASSERT_TRUE(restore(other, stored));
  EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
  stored.maximized = false;
  // Restoring with maximized false leaves the maximised state and applies the stored normal
  // geometry.
  ASSERT_TRUE(restore(other, stored));
  EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(QRect(work.x() + 60, work.y() + 70, 320, 240), other.geometry());
}

} // namespace

TEST(UserWindowPlace,
     APlaceOnTheRightScreenComesBackThoughTheWindowSystemMovesItAndOnlyTheUsersMoveIsStored) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  const QRect right = QGuiApplication::screens()[1]->availableGeometry();
  QWidget window(nullptr, Qt::Tool);
  window.resize(305, 382);
  std::vector<WindowPlacement> stored;
  // Each placement the object decides to store is collected in `stored`.
  auto* place = new tarsel::ui::UserWindowPlace(
      &window, [&](const WindowPlacement& placement) { stored.push_back(placement); },
      std::chrono::milliseconds(20));
  const QPoint wanted = right.topLeft() + QPoint(600, 400);
  place->ShowAt(wanted);
  // As a window manager that places a new window itself: at the left screen's top left.
  window.setGeometry(QRect(QPoint(0, 20), window.size()));
  // Once settled, the window is back at the wanted place. Nothing is stored, because that move was
  // not the user's.
  ASSERT_TRUE(tarsel::test::pumpUntil([&] { return place->IsSettled(); }));
  EXPECT_EQ(window.geometry().topLeft(), wanted);
  EXPECT_TRUE(stored.empty());

  // The user's move is stored, with the window's size.
  window.setGeometry(QRect(right.topLeft() + QPoint(100, 50), window.size()));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(QRect(stored[0].x, stored[0].y, stored[0].width, stored[0].height), window.geometry());
}

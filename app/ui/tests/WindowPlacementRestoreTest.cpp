// Stored placements applied to, and read from, offscreen top-level windows,
// whose frames the offscreen platform draws once they are shown.
#include "app/ui/RestoreWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using tarsel::settings::WindowPlacement;

QRect workArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

WindowPlacement placementAt(int x, int y, int w, int h) {
  WindowPlacement p;
  p.x = x;
  p.y = y;
  p.width = w;
  p.height = h;
  return p;
}

bool restore(QWidget& window, const WindowPlacement& p, bool useCurrentSize = false) {
  const auto bytes = p.toBytes();
  return RestoreWindowPlacement(&window, bytes.data(), static_cast<DWORD>(bytes.size()), useCurrentSize);
}

// The frame the offscreen platform draws around a shown window.
QMargins frameOf(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

TEST(RestoreWindowPlacement, APlaceOffTheScreenShowsTheWholeFrameAndOneOnItIsKept) {
  const QRect work = workArea();
  ASSERT_GT(work.width(), 400);
  ASSERT_GT(work.height(), 300);
  QWidget window;
  window.setGeometry(work.x() + 50, work.y() + 50, 60, 40);
  window.show();
  const QMargins frame = frameOf(window);
  ASSERT_GT(frame.top(), 0);
  const int right = work.x() + work.width();
  const int bottom = work.y() + work.height();
  const QPoint inside(work.x() + frame.left(), work.y() + frame.top());
  struct Row {
    const char* why;
    QRect stored;
    QRect expected;
  };
  const Row rows[] = {
      {"inside", QRect(work.x() + 10, work.y() + 20, 300, 200),
       QRect(work.x() + 10, work.y() + 20, 300, 200)},
      {"contents at the top: the title bar above the area", QRect(work.x() + 10, work.y(), 300, 200),
       QRect(work.x() + 10, inside.y(), 300, 200)},
      {"mostly left of the area", QRect(work.x() - 299, work.y() + 20, 300, 200),
       QRect(inside.x(), work.y() + 20, 300, 200)},
      {"mostly right of the area", QRect(right - 1, work.y() + 20, 300, 200),
       QRect(right - frame.right() - 300, work.y() + 20, 300, 200)},
      {"above the area", QRect(work.x() + 10, work.y() - 150, 300, 200),
       QRect(work.x() + 10, inside.y(), 300, 200)},
      {"below the area", QRect(work.x() + 10, bottom - 1, 300, 200),
       QRect(work.x() + 10, bottom - frame.bottom() - 200, 300, 200)},
      {"on a monitor that is gone, up and right", QRect(right + 4000, work.y() - 5000, 300, 200),
       QRect(right - frame.right() - 300, inside.y(), 300, 200)},
      {"larger than the area", QRect(work.x() - 40, work.y() - 40, work.width() + 90, work.height() + 90),
       work.marginsRemoved(frame)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_TRUE(restore(
        window, placementAt(row.stored.x(), row.stored.y(), row.stored.width(), row.stored.height())));
    EXPECT_EQ(row.expected, window.geometry());
    EXPECT_TRUE(work.contains(window.frameGeometry()));
  }
}

TEST(RestoreWindowPlacement, APlaceOffTheScreenIsStoredAsItComesBack) {
  const QRect work = workArea();
  QWidget window;
  window.setGeometry(work.x() + 30, work.y() + 40, 320, 240);
  window.show();
  const QMargins frame = frameOf(window);
  EXPECT_EQ(placementAt(work.x() + 30, work.y() + 40, 320, 240), GetWindowPlacement(&window));

  // Dragged up and left, its title bar off the screen.
  window.move(work.x() - 100, work.y() - 80);
  const WindowPlacement stored = GetWindowPlacement(&window);
  const QRect contents(stored.x, stored.y, stored.width, stored.height);
  EXPECT_EQ(contents.size(), QSize(320, 240));
  EXPECT_EQ(contents.marginsAdded(frame).topLeft(), work.topLeft());

  QWidget other;
  other.show();
  ASSERT_TRUE(restore(other, stored));
  EXPECT_EQ(other.geometry(), contents);
  EXPECT_EQ(GetWindowPlacement(&other), stored);
}

TEST(RestoreWindowPlacement, UseCurrentSizeKeepsTheWindowsSize) {
  const QRect work = workArea();
  QWidget window;
  window.resize(123, 77);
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
  foreign[0] = 44;
  EXPECT_FALSE(RestoreWindowPlacement(&window, foreign.data(), 44, false));
  const auto good = placementAt(work.x() + 10, work.y() + 10, 100, 100).toBytes();
  EXPECT_FALSE(RestoreWindowPlacement(&window, good.data(), 27, false));
  EXPECT_FALSE(RestoreWindowPlacement(&window, nullptr, 0, false));
  EXPECT_FALSE(RestoreWindowPlacement(nullptr, good.data(), 28, false));

  EXPECT_EQ(before, window.geometry());
}

TEST(RestoreWindowPlacement, AMaximisedPlacementMaximisesAndTheRecordRoundTrips) {
  const QRect work = workArea();
  QWidget window;
  window.setGeometry(work.x() + 60, work.y() + 70, 320, 240);
  WindowPlacement stored = GetWindowPlacement(&window);
  EXPECT_EQ(placementAt(work.x() + 60, work.y() + 70, 320, 240), stored);

  QWidget other;
  stored.maximized = true;
  ASSERT_TRUE(restore(other, stored));
  EXPECT_TRUE(other.windowState() & Qt::WindowMaximized);
  stored.maximized = false;
  ASSERT_TRUE(restore(other, stored));
  EXPECT_FALSE(other.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(QRect(work.x() + 60, work.y() + 70, 320, 240), other.geometry());
}

} // namespace

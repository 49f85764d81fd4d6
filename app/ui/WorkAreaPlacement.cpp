#include "app/ui/WorkAreaPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace tarsel::ui {
namespace {

// The frame the window system drew around a shown window; null before.
QMargins drawnFrame(const QWidget* window) {
  if (!window || !window->isWindow() || !window->isVisible())
    return {};
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

bool isFramedKind(const QWidget* window) {
  const Qt::WindowType type = window->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

qint64 areaOf(const QRect& rect) {
  return rect.isEmpty() ? 0 : static_cast<qint64>(rect.width()) * rect.height();
}

// How far the rectangle lies from the area, squared; 0 when they overlap.
qint64 distanceSquared(const QRect& rect, const QRect& area) {
  const qint64 dx = std::max<qint64>(
      {0, static_cast<qint64>(area.left()) - rect.right(), static_cast<qint64>(rect.left()) - area.right()});
  const qint64 dy = std::max<qint64>(
      {0, static_cast<qint64>(area.top()) - rect.bottom(), static_cast<qint64>(rect.top()) - area.bottom()});
  return dx * dx + dy * dy;
}

// The work area the rectangle overlaps most, else the nearest; null without screens.
const QScreen* screenFor(const QRect& outer) {
  const QScreen* best = nullptr;
  qint64 bestOverlap = 0;
  qint64 bestDistance = std::numeric_limits<qint64>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect area = screen->availableGeometry();
    const qint64 overlap = areaOf(area.intersected(outer));
    const qint64 distance = distanceSquared(outer, area);
    if (overlap > bestOverlap || (bestOverlap == 0 && overlap == 0 && distance < bestDistance)) {
      best = screen;
      bestOverlap = overlap;
      bestDistance = distance;
    }
  }
  return best;
}

// The height of title bar the rule keeps on the work area.
int captionHeightOf(const QWidget* window) {
  return std::max(1, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window));
}

// The frame moved by no more than needed so that its title bar can be
// reached on the area: its top inside, at least a caption's height above
// the bottom, and at least a caption's width of it inside across. A
// placement's values are bounded, so none of these sums can overflow.
QRect reachableIn(const QRect& outer, const QRect& area, int caption) {
  const int right = area.x() + area.width();
  const int bottom = area.y() + area.height();
  int left = outer.x();
  if (left + outer.width() - caption < area.x())
    left = area.x() - outer.width() + caption;
  else if (left + caption > right)
    left = right - caption;
  int top = outer.y();
  if (top < area.y())
    top = area.y();
  else if (top + caption > bottom)
    top = bottom - caption;
  return {QPoint(left, top), outer.size()};
}

} // namespace

QMargins WindowFrameOf(const QWidget* window) {
  if (!window)
    return {};
  if (const QMargins own = drawnFrame(window); !own.isNull())
    return own;
  if (const QWidget* parent = window->parentWidget()) {
    if (const QMargins guess = drawnFrame(parent->window()); !guess.isNull())
      return guess;
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == window || !isFramedKind(other))
      continue;
    if (const QMargins guess = drawnFrame(other); !guess.isNull())
      return guess;
  }
  return {0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0};
}

QRect ContentsInWorkArea(const QRect& contents, const QMargins& frame) {
  const QScreen* screen = screenFor(contents.marginsAdded(frame));
  if (!screen)
    return contents;
  const QRect area = screen->availableGeometry();
  const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(1, 1));
  const QSize size = contents.size().boundedTo(room);
  const QSize outer = size.grownBy(frame);
  // Edges as exclusive coordinates; a placement's values are bounded, so
  // none of these sums can overflow.
  const int left = std::clamp(contents.left() - frame.left(), area.left(),
                              std::max(area.left(), area.left() + area.width() - outer.width()));
  const int top = std::clamp(contents.top() - frame.top(), area.top(),
                             std::max(area.top(), area.top() + area.height() - outer.height()));
  return {QPoint(left + frame.left(), top + frame.top()), size};
}

QRect ReachablePlace(const QRect& contents, const QWidget* window) {
  if (!window)
    return contents;
  const QMargins frame = WindowFrameOf(window);
  const QRect outer = contents.marginsAdded(frame);
  const int caption = captionHeightOf(window);
  for (const QScreen* screen : QGuiApplication::screens())
    if (reachableIn(outer, screen->availableGeometry(), caption) == outer)
      return contents;
  const QScreen* screen = screenFor(outer);
  if (!screen)
    return contents;
  return reachableIn(outer, screen->availableGeometry(), caption).marginsRemoved(frame);
}

void KeepTitleBarReachable(QWidget* window) {
  // A maximised window's place is the window system's.
  if (!window || !window->isWindow() || window->isMaximized() || window->isFullScreen())
    return;
  const QRect now = window->geometry();
  const QRect placed = ReachablePlace(now, window);
  if (placed != now)
    window->move(window->pos() + placed.topLeft() - now.topLeft());
}

} // namespace tarsel::ui

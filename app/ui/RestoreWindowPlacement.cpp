/*
 * Applies a stored placement record to a window's geometry and maximised state, and reads such a
 * record back from a window; restoring goes through ReachablePlace, so the window's title bar can
 * be reached.
 */
#include "app/ui/RestoreWindowPlacement.h"

#include "app/ui/WorkAreaPlacement.h"

#include <QWidget>

using tarsel::settings::WindowPlacement;

bool RestoreWindowPlacement(QWidget* window, const BYTE* placement, DWORD size, bool useCurrentSize) {
  if (!window)
    return false;
  const auto record = WindowPlacement::fromBytes(placement, size);
  if (!record)
    return false;
  const int width = useCurrentSize ? window->width() : record->width;
  const int height = useCurrentSize ? window->height() : record->height;
  window->setGeometry(tarsel::ui::ReachablePlace(QRect(record->x, record->y, width, height), window));
  const Qt::WindowStates state = window->windowState();
  // Only the maximised bit changes; any other state bits, such as minimised, keep their values.
  window->setWindowState(record->maximized ? (state | Qt::WindowMaximized) : (state & ~Qt::WindowMaximized));
  return true;
}

WindowPlacement GetWindowPlacement(const QWidget* window) {
  WindowPlacement placement;
  if (!window)
    return placement;
  QRect normal = window->normalGeometry();
  // A window with no normal geometry reports an empty one, so its current geometry is stored
  // instead.
  if (normal.isEmpty())
    normal = window->geometry();
  placement.x = normal.x();
  placement.y = normal.y();
  placement.width = normal.width();
  placement.height = normal.height();
  placement.maximized = window->isMaximized();
  return placement;
}

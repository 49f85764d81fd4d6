#include "app/frame/CameraWindowArea.h"

#include <QApplication>

namespace tarsel::frame {

CameraWindowArea::CameraWindowArea(QWidget* parent) : QMdiArea(parent) {}

bool CameraWindowArea::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
  // Not even the Ctrl key itself: its release would switch to a window
  // chosen before the dialog opened.
  if (key && QApplication::activeModalWidget())
    return false;
  // Nor a key typed in a window of its own, such as a camera's tool window.
  if (const auto* widget = qobject_cast<QWidget*>(watched); key && widget && widget->window() != window())
    return false;
  return QMdiArea::eventFilter(watched, event);
}

} // namespace tarsel::frame

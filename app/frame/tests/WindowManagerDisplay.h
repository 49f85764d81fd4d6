// A display of a test program's own with a window manager on it: Xvfb's
// screen of 1280x1024 and openbox, which places, frames and moves windows as
// a desktop's window manager does. Made before the application connects; the program's
// environment then names the display and Qt's X platform. Without Xvfb,
// openbox or xwininfo nothing is started and the cases that need it skip.
#pragma once

#include <QPoint>

#include <string>

#include <sys/types.h>

class QWidget;

namespace tarsel::frame::test {

class WindowManagerDisplay {
public:
  WindowManagerDisplay();
  ~WindowManagerDisplay();
  WindowManagerDisplay(const WindowManagerDisplay&) = delete;
  WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

  // The display and its window manager run.
  static bool Running();
  // Where the X server has the window's contents (not where the toolkit
  // believes they are); (-1, -1) when it cannot tell.
  static QPoint PlaceOnServer(const QWidget* window);

private:
  pid_t m_server = -1;
  pid_t m_manager = -1;
};

} // namespace tarsel::frame::test

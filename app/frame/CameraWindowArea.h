// The main frame's area of camera windows. The toolkit's area watches every
// key of the program for Ctrl+Tab and Ctrl+Shift+Tab, which switch its
// windows, also the keys of a dialog that belongs to a camera window. While
// a modal dialog is open, and when they are typed in a window of its own (a
// camera's tool window), those keys are that window's (its pages, its own
// keys): the camera windows behind it stay as they are, so a dialog never
// works for one camera while another's window is the active one.
//
// User-interface thread only.
#pragma once

#include <QMdiArea>

namespace tarsel::frame {

class CameraWindowArea : public QMdiArea {
public:
  explicit CameraWindowArea(QWidget* parent);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tarsel::frame

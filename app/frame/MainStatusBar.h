// The main window's status bar: QStatusBar, whose message (the frame's
// status, a menu's tip) ends in "..." where the room before the first shown
// pane does not hold it whole, instead of being cut off. User-interface
// thread only.
#pragma once

#include <QStatusBar>

namespace tarsel::frame {

class CMainStatusBar : public QStatusBar {
public:
  explicit CMainStatusBar(QWidget* parent);

  // The message as it is drawn: ending in "..." where it does not fit.
  QString ShownMessage() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // The room the message is drawn in: from the bar's left to the first
  // shown pane (or the size grip).
  QRect MessageRect() const;
};

} // namespace tarsel::frame

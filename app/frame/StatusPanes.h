// The status panes. The frame's bar has six panes after the message (camera
// count, loading, picture index or save queue, camera status, battery,
// unsaved pictures); a camera window's has the last five, which show in the
// frame's bar while the window is maximised. In the main bar a pane shows
// only while it has a text, so an empty one takes no room; in a camera
// window's line the unsaved pictures' pane alone does so. A camera window's line
// begins with its message pane, which takes what room is left (at least room
// for "Ready"): a long message neither squeezes the other panes nor widens
// the window.
//
// A pane asks to be as wide as the widest text it shows (at least its
// classic width), so "Battery: 100%" or "Loading: 100%" shows whole in any
// font; a longer text (the camera status, which the camera family composes)
// widens it for good, so the pane does not jump back and forth. A line with
// less room than its panes ask (a main window or a camera window the user
// made narrower) gives each less: a text that does not fit ends in "...",
// and no pane is drawn over another. A pane shows its text as written, never
// as markup: camera families put camera texts in it. User-interface thread
// only.
#pragma once

#include "app/frame/StatusPane.h"

#include <QLabel>
#include <QStringList>

#include <cstddef>

class QString;

namespace tarsel::frame {

// The line a pane is in.
enum class PaneLine { MainBar, CameraWindow };

// The unsaved pictures' pane text: "Unsaved: 3"; blank for none.
QString UnsavedPaneText(std::size_t count);

class CStatusPane : public QLabel {
public:
  // A camera window's panes after the message draw a sunken frame of their
  // own (the main bar draws its panes' frames).
  CStatusPane(StatusPane kind, PaneLine line, QWidget* parent);

  // The width of the widest text shown so far, at least the kind's widest
  // (the message pane: room for "Ready", whatever it shows).
  QSize sizeHint() const override;
  // Room for its frame (a camera window's message pane: for "Ready"): a
  // line short of room shortens the text.
  QSize minimumSizeHint() const override;

protected:
  void changeEvent(QEvent* event) override;
  // A text wider than the pane ends in "...".
  void paintEvent(QPaintEvent* event) override;

private:
  // Measures the kind's texts in the pane's font as it stands.
  void Measure();

  QStringList m_samples;
  int m_classicWidth = 0;
  bool m_message = false;
  mutable int m_width = 0;
};

// Shows `text` in a pane (the unsaved pictures' pane only when there is a
// text).
void ShowPaneText(QLabel* pane, const QString& text);

} // namespace tarsel::frame

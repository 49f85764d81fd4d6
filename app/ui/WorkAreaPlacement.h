// The one rule every window of the program is placed by, whether its place
// was stored, chosen by the program or left to the toolkit: the window's
// frame, title bar included, lies inside the work area (the screen less its
// panels) of a screen that exists now. The frame's top-left is always inside;
// the rest is as far as the work area is large enough, and a window larger
// than the work area is made smaller. GUI thread only.
#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace tarsel::ui {

// The frame around a top-level window's contents. Before the window system
// has framed the window it is not known: then the frame of the window's
// parent's window, or of another shown window of the program, is the best
// guess, and without one a title bar's height.
QMargins WindowFrameOf(const QWidget* window);

// Where contents (a window's rectangle without its frame, in virtual-desktop
// pixels) with this frame go: moved, and shrunk where they do not fit, into
// the work area of the screen the framed rectangle overlaps most, or of the
// nearest screen when it overlaps none. Unchanged when there is no screen.
QRect ContentsInWorkArea(const QRect& contents, const QMargins& frame);

// Applies the rule to the window's present place.
void KeepFrameInWorkArea(QWidget* window);

} // namespace tarsel::ui

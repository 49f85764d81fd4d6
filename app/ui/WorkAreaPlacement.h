// The one rule every window of the program is placed by, whether its place
// was stored, left by the user or chosen by the program: the window keeps
// its place and its size, and only what keeps its title bar reachable is
// corrected. Measured on its frame, title bar included, against the work
// area of a screen (the screen less its panels): the frame's top lies inside
// the work area and at least a title bar's height above its bottom, and at
// least a title bar's height of the frame lies inside it across. A window
// that keeps to this on any screen that exists now stays where it is (partly
// off an edge, across two monitors); another is moved, by no more than that
// needs, onto the work area of the screen it overlaps most, or of the
// nearest screen. GUI thread only.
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
// pixels) of `window` go by the rule. Unchanged when there is no screen.
QRect ReachablePlace(const QRect& contents, const QWidget* window);

// Applies the rule to the window's present place.
void KeepTitleBarReachable(QWidget* window);

// A first place the program chooses for a window of its own (the help
// window beside its dialog): the contents with this frame moved, and shrunk
// where they do not fit, wholly into the work area of the screen the framed
// rectangle overlaps most, or of the nearest screen. Unchanged when there is
// no screen.
QRect ContentsInWorkArea(const QRect& contents, const QMargins& frame);

} // namespace tarsel::ui

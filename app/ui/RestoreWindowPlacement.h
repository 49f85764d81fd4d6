// Stored window placements (app/settings/WindowPlacement.h) read from and
// applied to top-level windows. GUI thread only.
#pragma once

#include "app/settings/WindowPlacement.h"
#include "hostapi/Win32Types.h"

class QWidget;

// Applies a stored placement to `window` and returns true; returns false and
// leaves the window as it is when the bytes are not a placement record. The
// size comes from the window itself when `useCurrentSize` is set, else from
// the record, and is kept. The window then goes where the rule of
// app/ui/WorkAreaPlacement.h puts that rectangle: where it was, as far as
// its title bar can be reached on a screen that exists now.
bool RestoreWindowPlacement(QWidget* window, const BYTE* placement, DWORD size, bool useCurrentSize);

// The placement of `window` as it would be stored: its own normal (not
// maximised) rectangle, wherever the user left it, and whether it is
// maximised.
tarsel::settings::WindowPlacement GetWindowPlacement(const QWidget* window);

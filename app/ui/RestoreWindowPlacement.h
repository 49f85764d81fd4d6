// Stored window placements (app/settings/WindowPlacement.h) read from and
// applied to top-level windows. GUI thread only.
#pragma once

#include "app/settings/WindowPlacement.h"
#include "hostapi/Win32Types.h"

class QWidget;

// Applies a stored placement to `window` and returns true; returns false and
// leaves the window as it is when the bytes are not a placement record. The
// size comes from the window itself when `useCurrentSize` is set, else from
// the record. The window then goes where the rule of
// app/ui/WorkAreaPlacement.h puts that rectangle: its frame, title bar
// included, inside the work area of a screen that exists now (a place on a
// monitor that is gone comes onto the nearest screen).
bool RestoreWindowPlacement(QWidget* window, const BYTE* placement, DWORD size, bool useCurrentSize);

// The placement of `window` as it would be stored: its normal (not
// maximised) rectangle, already moved by the same rule so that no place off
// the screens is stored, and whether it is maximised.
tarsel::settings::WindowPlacement GetWindowPlacement(const QWidget* window);

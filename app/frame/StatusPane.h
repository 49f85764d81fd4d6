// The panes of the status lines, by name. The main bar shows its message,
// then the panes from Cameras to Unsaved in this order; a camera window's
// line shows its message, then the panes from Loading to Unsaved, and the
// main bar shows them for it while it has no line of its own.
#pragma once

namespace tarsel::frame {

enum class StatusPane {
  // The count of cameras (the main bar only).
  Cameras,
  // The progress of loading a picture.
  Loading,
  // The picture's place in its series; in the main bar also the save queue's length.
  PictureIndex,
  // The camera's own status text.
  CameraStatus,
  Battery,
  // The count of unsaved pictures; shown only while it has a text.
  Unsaved,
  // The message pane.
  Message,
};

inline constexpr int kStatusPaneCount = static_cast<int>(StatusPane::Message) + 1;

// Where the pane stands in the main bar: 0 the message, then 1 for the
// cameras' count and so on in the order above.
constexpr int MainBarIndex(StatusPane pane) {
  return pane == StatusPane::Message ? 0 : static_cast<int>(pane) + 1;
}

} // namespace tarsel::frame

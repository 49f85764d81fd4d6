// A Canon camera gone: the SDK's removal event, or an SDK entry answering
// "device not found" (0x0080), is announced to the program once
// (tarsel::host::AnnounceCameraLoss), so the camera's window shows it
// disconnected at once. The next announcement waits until a camera entered
// remote release again: the refresh the first one causes closes the lost
// camera's source, and those closing calls fail the same way.
//
// Threads: any (the SDK's event thread among them).
#pragma once

#include "app/cameras/canon/CdSdkAbi.h"

#include <cstdint>

namespace tarsel::canon {

void NoteCameraGone();
// A camera entered remote release: a later loss is announced again.
void NoteCameraInUse();

inline std::uint32_t NoteEntryResult(std::uint32_t result) {
  if ((result & 0xFFFFu) == cdsdk::kErrDeviceNotFound)
    NoteCameraGone();
  return result;
}

} // namespace tarsel::canon

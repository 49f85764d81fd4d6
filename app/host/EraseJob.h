#pragma once

#include "app/host/CameraJob.h"
#include "app/host/HostCore.h"

namespace tarsel::host {

// The erase after a save. Whatever happens, the picture is saved: a picture
// that is not found or not erased only stays on the card, which the log
// records.
void EraseSavedPicture(HostCore& core, CameraJob& job);

} // namespace tarsel::host

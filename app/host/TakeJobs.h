// The take and download jobs of a camera host's worker: each posts its
// status texts, then the picture (with its place on the card when it stays
// there) or the failure's code, after the camera's state is restored.
#pragma once

#include "app/host/CameraJob.h"
#include "app/host/HostCore.h"

namespace tarsel::host {

void TakePicture(HostCore& core, CameraJob& job);
void DownloadPicture(HostCore& core, CameraJob& job);

} // namespace tarsel::host

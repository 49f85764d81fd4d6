#pragma once

#include "app/host/CameraJob.h"
#include "app/host/HostCore.h"

#include <stop_token>

namespace tarsel::host {

// Returns true when the worker was asked to stop during the wait; the job
// then posts nothing and its ticket reports the camera as failed.
bool SynchronizedTake(HostCore& core, CameraJob& job, std::stop_token stop);

} // namespace tarsel::host

// The codes of CameraStatusEvent, one vocabulary for the camera host's jobs
// and the camera's status sink (producers) and the camera window (consumer).
// The argument that goes with each code is named beside it.
#pragma once

#include "app/core/ISdkCallback.h"

#include <cstdint>

namespace tarsel::host {

// The codes a camera sends through its status sink, as app/core/ISdkCallback.h names them.
using tarsel::core::StatusBattery;
using tarsel::core::StatusLoading;
using tarsel::core::StatusRepeatShot;

// A picture was taken; the event carries it.
inline constexpr std::int32_t StatusPictureTaken = 0;
// One camera's picture of an all-cameras take; the event carries it and the ticket.
inline constexpr std::int32_t StatusSynchronizedPicture = 1;
// A status-line message: argument the string id.
inline constexpr std::int32_t StatusMessage = 4;
// A download job ended; the event carries the picture.
inline constexpr std::int32_t StatusJobEnded = 6;
// A job failed: argument the error code.
inline constexpr std::int32_t StatusJobFailed = 10000;
// One camera's part of an all-cameras take failed: argument the error code; the event carries the ticket.
inline constexpr std::int32_t StatusSynchronizedFailed = 10001;

} // namespace tarsel::host

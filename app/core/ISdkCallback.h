// The camera host's status sink as a camera sees it. Callable from any
// thread; the receiver only hands the status over (posts it to its window).
#pragma once

#include "TarselCore_export.h"

#include <cstdint>

namespace tarsel::core {

// The codes a camera sends its sink, each with its argument. The camera
// window takes them under the same names (app/host/CameraStatusCodes.h).
// Transfer progress: argument the percentage, negative for none.
inline constexpr std::int32_t StatusLoading = 3;
// The battery state changed: argument the state as GetBatteryStatus gives it.
inline constexpr std::int32_t StatusBattery = 5;
// The camera asks for another shot of the running take (its shutter button).
inline constexpr std::int32_t StatusRepeatShot = 7;
// Another camera event: argument the event's word. The window ignores it.
inline constexpr std::int32_t StatusCameraEvent = 8;

} // namespace tarsel::core

class TARSELCORE_EXPORT _ISdkCallback {
public:
  virtual void OnStatus(std::int32_t code, std::intptr_t argument) = 0;

protected:
  ~_ISdkCallback() = default;
};

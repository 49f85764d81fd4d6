// What a camera-link camera reports in its INQUIRY data: it is a USB
// mass-storage drive, so a direct-access device (peripheral device type 0)
// with a removable medium, and the kernel gives it a block device beside its
// SCSI generic node. Nothing in the type tells it from a disk: the access
// rule knows a camera by its USB device (VeskUsbDevices.h). The simulator's
// cameras answer with these.
#pragma once

#include <cstdint>

namespace tarsel::vesk {

inline constexpr std::uint8_t kCameraDeviceType = 0;
inline constexpr bool kCameraRemovable = true;

} // namespace tarsel::vesk

// The SCSI peripheral device type a camera-link camera reports in byte 0 of
// its INQUIRY data: 3, a processor device, one that takes vendor commands
// and holds no medium. It is what the access rule binds to, so that no
// storage device (0 disk, 5 CD/DVD, 7 optical memory, 14 simplified disk)
// is opened whatever model names a user lists; the simulator's cameras
// answer with it.
#pragma once

#include <cstdint>

namespace tarsel::vesk {

inline constexpr std::uint8_t kCameraDeviceType = 3;

} // namespace tarsel::vesk

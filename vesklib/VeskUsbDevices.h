// The family's two USB devices as the USB bus names them: the vendor's own
// vendor id with the product id of the camera in its connected mode and in
// its storage mode (lower-case hexadecimal, as sysfs writes idVendor and
// idProduct). The program's diagnostics look for them, and the access rule
// opens only SCSI generic nodes of these devices.
#pragma once

namespace tarsel::vesk {

struct UsbDeviceKey {
  const char* vendorId;
  const char* productId;
};

inline constexpr UsbDeviceKey kVeskUsbDevices[2] = {{"f0e5", "0a01"}, {"f0e5", "0a02"}};

} // namespace tarsel::vesk

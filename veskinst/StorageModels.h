// The model texts the block devices of this machine report (disks, CD/DVD
// drives, card readers, other makers' USB drives):
// <sysfs>/class/block/*/device/model, without the padding blanks and the line
// end. A listed camera model equal to one of them is refused, so that a
// user's list cannot name a disk. A block device that lies on one of the
// family's USB devices (VeskUsbDevices.h: the nearest USB device above it in
// sysfs has that vendor and product id) is the camera itself, a USB drive,
// and is not counted. A folder or file that cannot be read gives nothing; a
// model text is read to at most 256 bytes. Any thread.
#pragma once

#include <string>
#include <vector>

namespace tarsel::veskinst {

class StorageModels {
public:
  static std::vector<std::string> read(const std::string& sysfsRoot);
};

} // namespace tarsel::veskinst

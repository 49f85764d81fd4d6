// The text of the udev rule file that opens the camera-link cameras' SCSI
// generic nodes to the user at the console. A camera is a USB mass-storage
// drive like any other, so a node is opened only when its USB device is one
// of the family's two (VeskUsbDevices.h: vendor and product id) and its SCSI
// model text is one of the served names: another maker's disk, stick or
// device never matches, whatever names are listed, and the SCSI device type
// the camera reports plays no part.
//
// udev matches all parent keys (SUBSYSTEMS, ATTRS ...) of one line on one
// parent device, and the ids are attributes of the USB device while the
// model is one of the SCSI device: one line per USB device jumps to the
// models' lines, which the other nodes skip.
//
// A model line matches the whole model field: udev ignores the padding
// blanks the kernel keeps at the end of the field, so "XC-702" matches a
// device whose model reads "XC-702" and nothing else.
//
// A name goes into a rule only when it cannot change the rule's meaning and
// can name a model: printable ASCII without quotes, commas, backslashes or
// udev's pattern characters (* ? [ ] |), kMinNameLength to kMaxNameLength
// characters (the field holds 16), no blank at either end. Anything else is
// refused and left out. Another device that reports a served name is no
// reason to refuse it: the USB device's ids keep such a device out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarsel::veskinst {

inline constexpr const char* kRuleFileName = "70-tarsel-vesk.rules";
inline constexpr std::size_t kMinNameLength = 3;
inline constexpr std::size_t kMaxNameLength = 16;

class UdevRuleFile {
public:
  // Whether a name may stand in a rule.
  static bool isSafeName(std::string_view name);
  // The whole file for the names that are served (servedNames).
  static std::string text(const std::vector<std::string>& names);
  // The names of `names` that go into a rule, each once, in order.
  static std::vector<std::string> servedNames(const std::vector<std::string>& names);
  // The names of `names` that are refused, each once, in order.
  static std::vector<std::string> refusedNames(const std::vector<std::string>& names);
};

} // namespace tarsel::veskinst

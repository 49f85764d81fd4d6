/*
 * Renders the udev rule text and sorts listed model names into served and refused. The rule text
 * is a fixed header, one jump line per family USB device, and then one model line for each served
 * name. isSafeName decides each name, and select keeps the first occurrence of each name in list
 * order. Both text and the two name lists go through select, so a name is refused by the export
 * exactly when it is left out of the rule.
 */
#include "veskinst/UdevRuleFile.h"

#include "vesklib/VeskUsbDevices.h"

#include <algorithm>

namespace tarsel::veskinst {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The names of `names` (each once, in order) that are refused, or served.
std::vector<std::string> select(const std::vector<std::string>& names, bool refused) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    if (UdevRuleFile::isSafeName(name) != refused && !contains(out, name))
      out.push_back(name);
  }
  return out;
}

} // namespace

// For example, "XC-702" (6 characters) passes. "ab" is too short, " XC-702" starts with a blank,
// and "XC*" holds a pattern character.
bool UdevRuleFile::isSafeName(std::string_view name) {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength || name.front() == ' ' ||
      name.back() == ' ')
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and every byte of 0x7F or above are rejected, so any non-ASCII text is
    // refused.
    if (byte < 0x20 || byte >= 0x7F)
      return false;
    return std::string_view("\",\\*?[]|").find(c) == std::string_view::npos;
  });
}

std::string UdevRuleFile::text(const std::vector<std::string>& names) {
  std::string out = "# Camera-link cameras: the user at the console (and the group plugdev) may open\n"
                    "# their SCSI generic nodes. Written by the BrantelVesk driver configuration and\n"
                    "# rewritten on each camera refresh; changes made here are lost.\n"
                    "SUBSYSTEM!=\"scsi_generic\", GOTO=\"tarsel_vesk_end\"\n";
  // A node whose USB ancestor matches none of these lines falls through to the jump to the end
  // label, skipping every model line.
  for (const vesk::UsbDeviceKey& device : vesk::kVeskUsbDevices)
    out += std::string("SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"") + device.vendorId +
           "\", ATTRS{idProduct}==\"" + device.productId + "\", GOTO=\"tarsel_vesk_camera\"\n";
  out += "GOTO=\"tarsel_vesk_end\"\n"
         "LABEL=\"tarsel_vesk_camera\"\n";
  // Only served names are written, so a refused name never reaches the text.
  for (const std::string& name : servedNames(names))
    out += "SUBSYSTEMS==\"scsi\", ATTRS{model}==\"" + name +
           "\", MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"\n";
  out += "LABEL=\"tarsel_vesk_end\"\n";
  return out;
}

std::vector<std::string> UdevRuleFile::servedNames(const std::vector<std::string>& names) {
  return select(names, false);
}

std::vector<std::string> UdevRuleFile::refusedNames(const std::vector<std::string>& names) {
  return select(names, true);
}

} // namespace tarsel::veskinst

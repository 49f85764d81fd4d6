#include "veskinst/UdevRuleFile.h"

#include "vesklib/CameraDeviceType.h"

#include <algorithm>

namespace tarsel::veskinst {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// The names of `names` (each once, in order) that are refused, or served.
std::vector<std::string> select(const std::vector<std::string>& names,
                                const std::vector<std::string>& storageModels, bool refused) {
  std::vector<std::string> out;
  for (const std::string& name : names) {
    const bool refuse = !UdevRuleFile::isSafeName(name) || contains(storageModels, name);
    if (refuse == refused && !contains(out, name))
      out.push_back(name);
  }
  return out;
}

} // namespace

bool UdevRuleFile::isSafeName(std::string_view name) {
  if (name.size() < kMinNameLength || name.size() > kMaxNameLength || name.front() == ' ' ||
      name.back() == ' ')
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F)
      return false;
    return std::string_view("\",\\*?[]|").find(c) == std::string_view::npos;
  });
}

std::string UdevRuleFile::text(const std::vector<std::string>& names,
                               const std::vector<std::string>& storageModels) {
  std::string out = "# Camera-link cameras: the user at the console (and the group plugdev) may open\n"
                    "# their SCSI generic nodes. Written by the BrantelVesk driver configuration and\n"
                    "# rewritten on each camera refresh; changes made here are lost.\n";
  const std::string type = std::to_string(vesk::kCameraDeviceType);
  for (const std::string& name : servedNames(names, storageModels))
    out += "SUBSYSTEM==\"scsi_generic\", ATTRS{type}==\"" + type + "\", ATTRS{model}==\"" + name +
           "\", MODE=\"0660\", GROUP=\"plugdev\", TAG+=\"uaccess\"\n";
  return out;
}

std::vector<std::string> UdevRuleFile::servedNames(const std::vector<std::string>& names,
                                                   const std::vector<std::string>& storageModels) {
  return select(names, storageModels, false);
}

std::vector<std::string> UdevRuleFile::refusedNames(const std::vector<std::string>& names,
                                                    const std::vector<std::string>& storageModels) {
  return select(names, storageModels, true);
}

} // namespace tarsel::veskinst

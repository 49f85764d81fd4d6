/*
 * Reads one section through a single ProfileSnapshot, so its lines come whole from one reading.
 */
#include "platform/ProfileSection.h"

#include "platform/PrivateProfile.h"

namespace tarsel::platform {

std::vector<std::string> ReadProfileSection(const std::string& section, const std::string& file) {
  return ProfileSnapshot(file.c_str()).section(section.c_str());
}

} // namespace tarsel::platform

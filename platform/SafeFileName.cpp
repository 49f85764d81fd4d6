#include "platform/SafeFileName.h"

#include <algorithm>

namespace tarsel::platform {

std::string safeFileNamePart(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
      c = '_';
  }
  return name;
}

std::string safeFileName(std::string_view text) {
  std::string name = safeFileNamePart(text);
  const std::size_t dots = std::min(name.find_first_not_of('.'), name.size());
  name.replace(0, dots, dots, '_');
  return name;
}

} // namespace tarsel::platform

#include "platform/SafeFileName.h"

#include <algorithm>

namespace tarsel::platform {

std::string safeFileNamePart(std::string_view text) {
  std::string name;
  name.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // U+0080 to U+009F as UTF-8: 0xC2 is never a continuation byte, so the pair is one character.
    const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c1)
      ++at;
    name += c1 || byte == '/' || byte == '\\' || byte < 0x20 || byte == 0x7F ? '_' : text[at];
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

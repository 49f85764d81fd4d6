/*
 * Builds and parses the file names the savers use from the host's ISaveInfo counter, prefix and
 * digit count. Numbered names come from CounterName. Direct saves use the stored file name first
 * and fall back to the numbered name. DirectSaveNameAfter steps the counter to probe later
 * numbers, and IsNumberedDirectSave puts the counter back afterwards. SetNamingFromFileName works
 * the other way, splitting a chosen name into a prefix and the next counter.
 */
#include "savers/common/SaverNaming.h"

#include "hostapi/IPictureFromCamera.h"
#include "hostapi/ISaveInfo.h"
#include "platform/SafeFileName.h"

#include <algorithm>
#include <cstdio>

namespace tarsel::savers {

namespace {

// Ten digits hold any 32-bit counter, whose largest value has ten decimal digits.
constexpr int kMaxDigits = 10;
// The longest name a 260-byte buffer of the original layout held.
constexpr std::size_t kMaxName = 259;
// SetCounter reads 0xFFFFFFFF as "one more".
constexpr std::uint32_t kMaxCounter = 0xFFFFFFFEu;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The counter is zero-padded to the bounded width: counter 7 with 3 digits gives "007", while
// 12345 with 3 digits stays "12345".
std::string paddedCounter(std::uint32_t counter, std::int32_t digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*u", BoundedDigits(digits), static_cast<unsigned>(counter));
  return text;
}

// A null host string reads as empty, so callers need no null checks.
std::string_view textOf(const char* text) {
  return text ? std::string_view(text) : std::string_view();
}

} // namespace

int BoundedDigits(std::int32_t digits) {
  return std::clamp(digits, 0, kMaxDigits);
}

// For example, prefix "IMG_", counter 7, 4 digits and extension ".jpg" give "IMG_0007.jpg".
std::string CounterName(std::string_view prefix, std::uint32_t counter, std::int32_t digits,
                        std::string_view extension) {
  std::string name(prefix);
  name += paddedCounter(counter, digits);
  name += extension;
  return name;
}

std::string ProposedName(ISaveInfo& info, IPictureFromCamera& picture) {
  const std::string_view own = textOf(picture.GetFileName());
  // The picture's own name is cut to 259 bytes before cleaning.
  if (!own.empty())
    return tarsel::platform::safeFileName(own.substr(0, kMaxName));
  return tarsel::platform::safeFileName(CounterName(textOf(info.GetFilePrefix()), info.GetCounter(),
                                                    info.GetNumDigits(), textOf(picture.GetExtension())));
}

std::string DirectSaveName(ISaveInfo& info, IPictureFromCamera& picture) {
  char buffer[kMaxName + 1] = {};
  info.GetFileName(buffer, sizeof buffer);
  // Forces a terminator inside the buffer whatever GetFileName wrote; an empty result selects the
  // numbered name.
  buffer[kMaxName] = '\0';
  if (buffer[0])
    return tarsel::platform::safeFileName(buffer);
  return tarsel::platform::safeFileName(CounterName(textOf(info.GetFilePrefix()), info.GetCounter(),
                                                    info.GetNumDigits(), textOf(picture.GetExtension())));
}

bool IsNumberedDirectSave(ISaveInfo& info, IPictureFromCamera& picture) {
  const std::uint32_t counter = info.GetCounter();
  const std::string name = DirectSaveName(info, picture);
  const std::string next = DirectSaveNameAfter(info, picture, counter, 1);
  // Past the counter's last value, next is empty and the name counts as fixed; a name that ignores
  // the counter comes out the same both times.
  const bool numbered = !next.empty() && next != name;
  // DirectSaveNameAfter left the counter at counter + 1, so it is put back here.
  info.SetCounter(counter);
  return numbered;
}

std::string DirectSaveNameAfter(ISaveInfo& info, IPictureFromCamera& picture, std::uint32_t counter,
                                unsigned index) {
  // SetCounter reads 0xFFFFFFFF as "one more"; in 64 bits the sum cannot wrap.
  constexpr std::uint32_t kLastCounter = 0xFFFFFFFEu;
  // For example, counter 0xFFFFFFFE plus index 1 exceeds the last value, so the function returns
  // "" and leaves the counter untouched.
  const std::uint64_t number = std::uint64_t{counter} + index;
  if (number > kLastCounter)
    return {};
  info.SetCounter(static_cast<std::uint32_t>(number));
  return DirectSaveName(info, picture);
}

std::string SubFolderName(ISaveInfo& info) {
  char buffer[kMaxName + 1] = {};
  info.GetSubFolder(buffer, sizeof buffer);
  buffer[kMaxName] = '\0';
  return tarsel::platform::safeFileName(buffer);
}

std::string SeriesBase(std::string_view prefix, std::uint32_t counter, std::int32_t digits) {
  std::string base(prefix);
  base += paddedCounter(counter, digits);
  base += '_';
  return base;
}

std::string SeriesNumber(std::size_t index, std::size_t count) {
  char text[32];
  // For example, index 0 of 5 gives "1", and index 0 of 12 gives "01".
  std::snprintf(text, sizeof text, count < 9 ? "%zu" : "%02zu", index + 1);
  return text;
}

void SetNamingFromFileName(ISaveInfo& info, std::string_view name) {
  std::string_view stem = name;
  if (const std::size_t slash = stem.rfind('/'); slash != std::string_view::npos)
    stem.remove_prefix(slash + 1);
  if (const std::size_t dot = stem.rfind('.'); dot != std::string_view::npos)
    stem = stem.substr(0, dot);
  stem = stem.substr(0, kMaxName);

  // The aux text gets the full name as given, folder and extension included.
  info.SetAuxText(std::string(name).c_str());

  // With an empty stem, start is 0, which gives prefix "" and counter 1.
  std::size_t start = stem.size();
  if (!stem.empty()) {
    std::size_t pos = stem.size() - 1;
    // Walks back over at most GetNumDigits trailing digits. For stem "pic0042" with 4 digits it
    // stops at 'c', so start is 3, the prefix is "pic" and the counter becomes 43.
    for (std::int32_t n = info.GetNumDigits(); n > 0 && pos > 0 && isDigit(stem[pos]); --n)
      --pos;
    start = isDigit(stem[pos]) ? pos : pos + 1;
  }

  // Saturate: a long run of digits must not wrap to a small counter.
  std::uint64_t value = 0;
  for (std::size_t i = start; i < stem.size() && isDigit(stem[i]); ++i)
    value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(stem[i] - '0'), kMaxCounter);
  info.SetCounter(static_cast<std::uint32_t>(std::min<std::uint64_t>(value + 1, kMaxCounter)));
  info.SetFilePrefix(std::string(stem.substr(0, start)).c_str());
}

} // namespace tarsel::savers

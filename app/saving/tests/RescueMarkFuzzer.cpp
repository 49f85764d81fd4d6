// Fuzz target of the rescue mark reader. A file longer than the 256 bytes it
// reads names nobody; else the writer is the first line, and a size is given
// exactly when the file is a whole mark: a writer's line, then the size in
// decimal (no sign, no leading zero, within off_t) and a line break, last.
#include "app/saving/RescueMark.h"
#include "platform/testsupport/FuzzScratch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto mark = tarsel::saving::RescueMark::Read(tarsel::test::WriteFuzzScratchFile("mark", data, size));
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string_view line = file.substr(0, file.find('\n'));
  if (size > 256 ? !mark.writer.empty() || mark.size : mark.writer != line)
    std::abort();
  const std::string_view digits = file.substr(std::min(line.size() + 1, size), size - line.size() - 2);
  bool whole = size <= 256 && !line.empty() && line.size() + 2 < size && file.back() == '\n' &&
               (digits.size() == 1 || digits[0] != '0');
  std::uint64_t value = 0;
  for (const char digit : digits) {
    const auto next = static_cast<std::uint64_t>(digit - '0');
    whole = whole && digit >= '0' && digit <= '9' && value <= (std::numeric_limits<off_t>::max() - next) / 10;
    value = value * 10 + next;
  }
  if (mark.size.has_value() != whole || (whole && static_cast<std::uint64_t>(*mark.size) != value))
    std::abort();
  return 0;
}

// Fuzz target of the rescue mark reader: any file contents read as a mark a
// crash left behind. What it takes stays inside the file's first 256 bytes,
// the bound it reads: the writer is the file's first line (no line break in
// it), and a size is given exactly when the file is a whole mark as written:
// a writer's line that is not empty, then the size's decimal digits (no sign,
// no leading zero) and a line break as the file's last bytes, a size that
// fits off_t. A mark cut inside its number, or longer than the bound, gives
// no size; a longer one names no writer either.
#include "app/saving/RescueMark.h"
#include "platform/testsupport/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kBound = 256;
  const std::string path = tarsel::test::WriteFuzzScratchFile("mark", data, size);
  const tarsel::saving::RescueMark mark = tarsel::saving::RescueMark::Read(path);
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string& writer = mark.writer;
  if (size > kBound && (!writer.empty() || mark.size))
    std::abort();
  if (writer.find('\n') != std::string::npos || file.substr(0, writer.size()) != writer ||
      (size <= kBound && writer.size() < size && file[writer.size()] != '\n'))
    std::abort();

  const std::size_t lineEnd = file.find('\n');
  const std::string_view digits =
      lineEnd == std::string_view::npos ? std::string_view() : file.substr(lineEnd + 1, size - lineEnd - 2);
  bool whole = size <= kBound && lineEnd != 0 && !digits.empty() && file.back() == '\n' &&
               (digits.size() == 1 || digits[0] != '0');
  std::uint64_t value = 0;
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  for (const char digit : digits) {
    const auto next = static_cast<std::uint64_t>(digit - '0');
    whole = whole && digit >= '0' && digit <= '9' && value <= (kMost - next) / 10;
    value = value * 10 + next;
  }
  if (mark.size.has_value() != whole || (whole && static_cast<std::uint64_t>(*mark.size) != value))
    std::abort();
  return 0;
}

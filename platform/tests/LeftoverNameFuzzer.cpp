// Fuzz target of the check that decides which temporary file a save may
// remove as a killed writer's leftover: any entry name, with what the first
// two bytes say of the entry (regular, whose, how old) and of its writer. A
// removal must meet every condition, and an entry that meets them all is
// removed; the writer is asked about only for a name of this machine's
// pattern; and a name made from any base reads back as this process's.
// Whether a name is of the pattern, and whose it is, is judged by a reading
// of the pattern of the target's own, a plain walk from the name's end, not
// by the parser under test.
#include "platform/TemporaryFileName.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

using namespace tarsel::platform;

namespace {

constexpr std::string_view kMachine = "0123456789abcdef";
constexpr pid_t kSelf = 4242;
constexpr uid_t kUser = 1000;

void require(bool promise) {
  if (!promise)
    std::abort();
}

// The decimal number that ends `text` (taken off it), when it has at least
// one digit and is at most `max`.
std::optional<std::uint64_t> takeTrailingNumber(std::string_view& text, std::uint64_t max) {
  std::size_t digits = 0;
  while (digits < text.size() && text[text.size() - 1 - digits] >= '0' &&
         text[text.size() - 1 - digits] <= '9')
    ++digits;
  if (digits == 0)
    return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text.substr(text.size() - digits)) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (max - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  text.remove_suffix(digits);
  return value;
}

bool takeTrailing(std::string_view& text, std::string_view end) {
  if (!text.ends_with(end))
    return false;
  text.remove_suffix(end.size());
  return true;
}

struct PatternReading {
  std::string_view machine;
  pid_t writer = 0;
};

// The name read as "." base ".tarsel-" machine "-" writer "-" count "-"
// attempt ".tmp": any base (even none), 16 lowercase hexadecimal digits, and
// decimal numbers, the writer a process id above zero, the count and the
// attempt within their types.
std::optional<PatternReading> readPattern(std::string_view name) {
  if (name.size() < 1 + 4 || name.front() != '.')
    return std::nullopt;
  std::string_view rest = name.substr(1);
  PatternReading reading;
  if (!takeTrailing(rest, ".tmp") || !takeTrailingNumber(rest, UINT_MAX) || !takeTrailing(rest, "-") ||
      !takeTrailingNumber(rest, ULONG_MAX) || !takeTrailing(rest, "-"))
    return std::nullopt;
  const auto writer = takeTrailingNumber(rest, static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()));
  if (!writer || *writer == 0 || !takeTrailing(rest, "-") || rest.size() < 16)
    return std::nullopt;
  reading.writer = static_cast<pid_t>(*writer);
  reading.machine = rest.substr(rest.size() - 16);
  for (const char c : reading.machine)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return std::nullopt;
  rest.remove_suffix(16);
  if (!takeTrailing(rest, ".tarsel-"))
    return std::nullopt;
  return reading;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::uint8_t facts = data[0];
  const std::string name(reinterpret_cast<const char*>(data) + 2, size - 2);

  LeftoverEntry entry;
  entry.name = name;
  entry.regular = (facts & 1) != 0;
  entry.owner = (facts & 2) != 0 ? kUser : 0;
  entry.age = std::chrono::seconds(30 * static_cast<std::int8_t>(data[1]));
  pid_t asked = 0;
  LeftoverAsker asker;
  asker.machine = (facts & 4) != 0 ? kMachine : std::string_view("fedcba9876543210");
  asker.user = kUser;
  asker.self = kSelf;
  asker.writerGone = [&](pid_t writer) {
    require(asked == 0);
    asked = writer;
    return (facts & 8) != 0;
  };
  const bool removed = isOwnLeftover(entry, asker);

  // The parser reads what the pattern says, no more and no less.
  const std::optional<PatternReading> reading = readPattern(name);
  const std::optional<TemporaryNameParts> parts = parseTemporaryFileName(name);
  require(parts.has_value() == reading.has_value());
  if (reading)
    require(parts->machine == reading->machine && parts->writer == reading->writer);
  if (asked != 0) {
    require(reading && reading->writer == asked && reading->machine == asker.machine && asked != kSelf);
    require(entry.regular && entry.owner == kUser && entry.age >= kLeftoverMinimumAge);
  }
  if (removed)
    require(asked > 0 && (facts & 8) != 0);
  // And one that meets them all is removed.
  const bool meetsAll = reading && reading->machine == asker.machine && reading->writer != kSelf &&
                        entry.regular && entry.owner == kUser && entry.age >= kLeftoverMinimumAge;
  require(removed == (meetsAll && (facts & 8) != 0));

  // Whatever the final name, its temporary name is this process's and
  // starts with the (bounded) final name.
  const std::string made = temporaryFileName(name, facts % 8);
  require(made.size() <= 1 + 160 + 64 && made.starts_with("." + name.substr(0, 160)));
  const std::optional<PatternReading> own = readPattern(made);
  if (!temporaryMachine().empty())
    require(own && own->machine == temporaryMachine() && own->writer == ::getpid());
  return 0;
}

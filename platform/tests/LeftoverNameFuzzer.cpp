// Fuzz target of the check that decides which temporary file a save may
// remove as a killed writer's leftover: any entry name, with what the first
// two bytes say of the entry (regular, whose, how old) and of its writer. A
// removal must meet every condition, and an entry that meets them all is
// removed; the writer is asked about only for a name of this machine's
// pattern; and a name made from any base reads back as this process's.
#include "platform/TemporaryFileName.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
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

  const std::optional<TemporaryNameParts> parts = parseTemporaryFileName(name);
  if (asked != 0) {
    require(parts && parts->writer == asked && parts->machine == asker.machine && asked != kSelf);
    require(entry.regular && entry.owner == kUser && entry.age >= kLeftoverMinimumAge);
  }
  if (removed)
    require(asked > 0 && (facts & 8) != 0);
  // And one that meets them all is removed.
  const bool meetsAll = parts && parts->machine == asker.machine && parts->writer != kSelf && entry.regular &&
                        entry.owner == kUser && entry.age >= kLeftoverMinimumAge;
  require(removed == (meetsAll && (facts & 8) != 0));
  if (parts)
    require(parts->writer > 0 && parts->machine.size() == kMachine.size() &&
            name.find(parts->machine) != std::string::npos);

  // Whatever the final name, its temporary name is this process's.
  const std::string made = temporaryFileName(name, facts % 8);
  require(made.size() <= 1 + 160 + 64);
  const std::optional<TemporaryNameParts> own = parseTemporaryFileName(made);
  if (!temporaryMachine().empty())
    require(own && own->machine == temporaryMachine() && own->writer == ::getpid());
  return 0;
}

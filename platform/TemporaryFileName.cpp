/*
 * Builds and parses the hidden names that whole-file writes give their temporary files, and
 * removes such files left by writers that died. temporaryMachine computes, once per process, a
 * 16-digit digest of the boot id (or host name) plus the process-id namespace. temporaryFileName
 * embeds that digest, the process id and a counter in the name. parseTemporaryFileName takes the
 * machine and writer back out. removeOwnLeftovers scans a folder and deletes an entry only when
 * isOwnLeftover accepts it.
 */
#include "platform/TemporaryFileName.h"

#include "platform/FileIo.h"
#include "platform/WriterIdentity.h"

#include <atomic>
#include <charconv>
#include <cstdio>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::platform {

namespace {

constexpr std::string_view kMark = ".tarsel-";
constexpr std::string_view kEnd = ".tmp";
constexpr std::size_t kMachineDigits = 16;

// The first line of a small file of the kernel's; "" when it cannot be read.
std::string firstLine(const char* path) {
  // Kernel files like boot_id are tiny, so the read is capped at 256 bytes.
  ReadOptions options;
  options.maxBytes = 256;
  std::string text = readWholeFile(path, options).bytes;
  return text.substr(0, text.find('\n'));
}

std::string describeMachine() {
  std::string machine = firstLine("/proc/sys/kernel/random/boot_id");
  if (machine.empty()) {
    char host[256] = {};
    // The array starts zeroed and gets one byte less than its size, so a cut-off host name still
    // ends with a NUL.
    if (::gethostname(host, sizeof host - 1) == 0)
      machine = host;
  }
  // A process id means something only in its own namespace.
  struct stat space {};
  // With no machine text or no namespace to name, the result is empty; names then carry "unknown",
  // which isMachine rejects, so nothing is removed.
  if (machine.empty() || ::stat("/proc/self/ns/pid", &space) != 0)
    return {};
  // The device and inode of /proc/self/ns/pid identify the namespace, so two containers on one
  // boot give different digests.
  machine += "/" + std::to_string(space.st_dev) + ":" + std::to_string(space.st_ino);
  std::uint64_t digest = 14695981039346656037ull; // FNV-1a
  for (const char c : machine)
    digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[kMachineDigits + 1] = {};
  // Zero-padded lowercase hex always yields exactly kMachineDigits characters, the form isMachine
  // checks.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
  return text;
}

bool isMachine(std::string_view text) {
  return text.size() == kMachineDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Reads the decimal number at the front of `text` and the character after
// it; false when there is no number, it does not fit or another follows.
template <class Number> bool takeNumber(std::string_view& text, char follower, Number& number) {
  // An end at the text's end means no follower, which is refused; e.g. "123-45." with '-' gives
  // 123 and leaves "45.".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data() + text.size() || *end != follower)
    return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

} // namespace

const std::string& temporaryMachine() {
  static const std::string machine = describeMachine();
  return machine;
}

std::string temporaryFileName(std::string_view base, int attempt) {
  // The atomic count keeps names from threads of one process, and repeated writes of one base,
  // apart.
  static std::atomic<unsigned long> count{0};
  const std::string& machine = temporaryMachine();
  std::string name = ".";
  // For base "a.jpg" and attempt 0 this builds ".a.jpg.tarsel-<16 hex>-<pid>-<count>-0.tmp".
  name.append(base.substr(0, 160)).append(kMark).append(machine.empty() ? "unknown" : machine);
  name += "-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)) + "-" +
          std::to_string(attempt);
  return name.append(kEnd);
}

std::optional<TemporaryNameParts> parseTemporaryFileName(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kEnd))
    return std::nullopt;
  // rfind is used because the base may itself contain ".tarsel-"; a mark at 0 would mean the
  // mark's dot is the leading one, which temporaryFileName never makes.
  const std::size_t mark = name.rfind(kMark);
  if (mark == std::string_view::npos || mark == 0)
    return std::nullopt;
  std::string_view rest = name.substr(mark + kMark.size());
  // Turns "…-0.tmp" into "…-0." so the attempt is read with '.' as its follower.
  rest.remove_suffix(kEnd.size() - 1); // keeps the '.' that ends the attempt
  TemporaryNameParts parts;
  parts.machine = rest.substr(0, kMachineDigits);
  // Names carrying "unknown", or following the older pattern without a machine part, fail here.
  if (!isMachine(parts.machine) || rest.size() <= kMachineDigits || rest[kMachineDigits] != '-')
    return std::nullopt;
  rest.remove_prefix(kMachineDigits + 1);
  unsigned long count = 0;
  unsigned attempt = 0;
  // A non-positive writer names no single process for kill, so it is refused.
  if (!takeNumber(rest, '-', parts.writer) || !takeNumber(rest, '-', count) ||
      !takeNumber(rest, '.', attempt) || !rest.empty() || parts.writer <= 0)
    return std::nullopt;
  return parts;
}

bool isOwnLeftover(const LeftoverEntry& entry, const LeftoverAsker& asker) {
  // The cheap checks run first; writerGone, the only one that asks the system, runs last.
  if (!entry.regular || entry.owner != asker.user || entry.age < kLeftoverMinimumAge ||
      !isMachine(asker.machine))
    return false;
  const std::optional<TemporaryNameParts> parts = parseTemporaryFileName(entry.name);
  return parts && parts->machine == asker.machine && parts->writer != asker.self && asker.writerGone &&
         asker.writerGone(parts->writer);
}

void removeOwnLeftovers(const std::string& folder) {
  DIR* directory = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!directory)
    return;
  LeftoverAsker asker;
  asker.machine = temporaryMachine();
  asker.user = ::geteuid();
  asker.self = ::getpid();
  asker.writerGone = processIsGone;
  const auto now = std::chrono::system_clock::now();
  while (const dirent* found = ::readdir(directory)) {
    struct stat st {};
    // Entries that do not match the pattern are not even stat'ed. AT_SYMLINK_NOFOLLOW judges a
    // symlink as itself, so it is not regular and is never removed.
    if (!parseTemporaryFileName(found->d_name) ||
        ::fstatat(::dirfd(directory), found->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    const auto changed =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    LeftoverEntry entry;
    entry.name = found->d_name;
    entry.regular = S_ISREG(st.st_mode);
    entry.owner = st.st_uid;
    // A modification time in the future gives a negative age, which never reaches
    // kLeftoverMinimumAge.
    entry.age = std::chrono::duration_cast<std::chrono::seconds>(now - changed);
    // Removal is relative to the directory's descriptor, and its result is ignored.
    if (isOwnLeftover(entry, asker))
      ::unlinkat(::dirfd(directory), found->d_name, 0);
  }
  ::closedir(directory);
}

} // namespace tarsel::platform

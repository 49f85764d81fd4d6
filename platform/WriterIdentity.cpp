#include "platform/WriterIdentity.h"

#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <optional>

#include <unistd.h>

namespace tarsel::platform {

namespace {

// The boot time the kernel gives is whole seconds and follows the clock:
// times closer than this are not told apart.
constexpr std::int64_t kSlackSeconds = 2;

struct ProcessInfo {
  char state = 0;
  // In clock ticks after boot (field 22 of its stat line); 0 when unknown.
  std::uint64_t start = 0;
};

// What /proc tells of `pid`; nothing when it cannot be read.
std::optional<ProcessInfo> infoOf(pid_t pid) {
  ReadOptions options;
  options.maxBytes = 4096;
  const std::string line = readWholeFile("/proc/" + std::to_string(pid) + "/stat", options).bytes;
  // The command name in parentheses may hold spaces and parentheses itself.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size())
    return std::nullopt;
  ProcessInfo info;
  info.state = line[close + 2];
  // From the space before field 3 to the one before field 22.
  std::size_t at = close + 1;
  for (int field = 3; field < 22 && at != std::string::npos; ++field)
    at = line.find(' ', at + 1);
  if (at != std::string::npos)
    std::from_chars(line.data() + at + 1, line.data() + line.size(), info.start);
  return info;
}

// The next space-separated word of `line`, taken off it.
std::string_view nextWord(std::string_view& line) {
  const std::size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  return word;
}

template <class Number> bool parseNumber(std::string_view word, Number& number) {
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
  return error == std::errc() && end == word.data() + word.size();
}

std::uint64_t ownStart() {
  static const std::uint64_t start = [] {
    const std::optional<ProcessInfo> own = infoOf(::getpid());
    return own ? own->start : 0;
  }();
  return start;
}

// When this boot began, in seconds of the clock; nothing when unknown.
std::optional<std::int64_t> bootTime() {
  ReadOptions options;
  options.maxBytes = 1 << 16;
  const std::string text = readWholeFile("/proc/stat", options).bytes;
  const std::size_t at = text.find("\nbtime ");
  std::int64_t seconds = 0;
  if (at == std::string::npos)
    return std::nullopt;
  const char* first = text.data() + at + 7;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), seconds);
  if (error != std::errc() || end == first)
    return std::nullopt;
  return seconds;
}

// Whether /proc shows this process-id namespace: a process in a namespace
// of its own that kept its parent's /proc would read other processes there.
bool procIsOwn() {
  static const bool own = [] {
    char link[32] = {};
    const ssize_t length = ::readlink("/proc/self", link, sizeof link - 1);
    return length > 0 &&
           std::string_view(link, static_cast<std::size_t>(length)) == std::to_string(::getpid());
  }();
  return own;
}

} // namespace

std::string thisWriter() {
  const std::string& machine = temporaryMachine();
  return (machine.empty() ? std::string("unknown") : machine) + " " + std::to_string(::getpid()) + " " +
         std::to_string(ownStart());
}

bool writerIsGone(const FileWriter& writer) {
  const std::string& here = temporaryMachine();
  const std::optional<std::int64_t> boot = bootTime();
  const std::int64_t changed = writer.changed.tv_sec;
  const bool beforeBoot = boot && changed < *boot - kSlackSeconds;
  if (here.empty() || writer.machine != here || writer.pid <= 0)
    return beforeBoot;
  // This boot and namespace: the process id means what it says here.
  if (writer.pid == ::getpid())
    return writer.start != 0 && ownStart() != 0 && writer.start != ownStart();
  if (processIsGone(writer.pid))
    return true;
  const std::optional<ProcessInfo> info = procIsOwn() ? infoOf(writer.pid) : std::nullopt;
  if (!info)
    return false;
  if (info->state == 'Z')
    return true;
  if (writer.start != 0 && info->start != 0)
    return writer.start != info->start;
  // Only the name: a process that started after the file's last change cannot have written it.
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (!boot || ticks <= 0 || info->start == 0)
    return beforeBoot;
  const auto started = *boot + static_cast<std::int64_t>(info->start / static_cast<std::uint64_t>(ticks));
  return started > changed + kSlackSeconds;
}

bool writerIsGone(std::string_view line, const timespec& changed) {
  if (const std::size_t end = line.find('\n'); end != std::string_view::npos)
    line = line.substr(0, end);
  FileWriter writer;
  writer.changed = changed;
  writer.machine = nextWord(line);
  if (!parseNumber(nextWord(line), writer.pid) || !parseNumber(nextWord(line), writer.start) ||
      !line.empty() || writer.pid <= 0)
    return true;
  return writerIsGone(writer);
}

bool processIsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace tarsel::platform

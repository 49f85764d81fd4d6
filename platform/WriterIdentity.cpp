#include "platform/WriterIdentity.h"

#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>

#include <unistd.h>

namespace tarsel::platform {

namespace {

// The process's start in clock ticks after boot (field 22 of its stat line);
// 0 when it cannot be read.
std::uint64_t startOf(pid_t pid) {
  ReadOptions options;
  options.maxBytes = 4096;
  const std::string line = readWholeFile("/proc/" + std::to_string(pid) + "/stat", options).bytes;
  // The command name in parentheses may hold spaces and parentheses itself.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos)
    return 0;
  // From the space before field 3 to the one before field 22.
  std::size_t at = close + 1;
  for (int field = 3; field < 22 && at != std::string::npos; ++field)
    at = line.find(' ', at + 1);
  if (at == std::string::npos)
    return 0;
  std::uint64_t start = 0;
  std::from_chars(line.data() + at + 1, line.data() + line.size(), start);
  return start;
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
  static const std::uint64_t start = startOf(::getpid());
  return start;
}

} // namespace

std::string thisWriter() {
  const std::string& machine = temporaryMachine();
  return (machine.empty() ? std::string("unknown") : machine) + " " + std::to_string(::getpid()) + " " +
         std::to_string(ownStart());
}

bool writerIsGone(std::string_view line) {
  if (const std::size_t end = line.find('\n'); end != std::string_view::npos)
    line = line.substr(0, end);
  const std::string_view machine = nextWord(line);
  pid_t pid = 0;
  std::uint64_t start = 0;
  if (!parseNumber(nextWord(line), pid) || !parseNumber(nextWord(line), start) || !line.empty() || pid <= 0)
    return true;
  if (temporaryMachine().empty() || machine != temporaryMachine())
    return true;
  const bool self = pid == ::getpid();
  if (!self && processIsGone(pid))
    return true;
  const std::uint64_t now = self ? ownStart() : startOf(pid);
  return start != 0 && now != 0 && now != start;
}

bool processIsGone(pid_t pid) {
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace tarsel::platform

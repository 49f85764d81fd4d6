#include "env/ErrorReport.h"

#include "env/CamStorageDir.h"
#include "env/SysVersion.h"
#include "env/TarselFileTime.h"
#include "platform/FileIo.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>

// The error log: ErrorLog.txt in the per-user data folder. Any thread of any
// process may append to it. Each entry reaches the file whole and unmixed: one
// writer at a time within the process (a mutex) and across processes (flock
// on the file), appended with O_APPEND. Logging never throws and never
// replaces the error being logged: a failing part is left out, a file that
// cannot be opened loses the entry.

namespace {

constexpr const char* kVersion = "4.1.2.43";

std::mutex& logLock() {
  static std::mutex lock;
  return lock;
}

// Set until the first entry of this process is in the file.
std::atomic<bool> headerPending{true};

// The length of the well-formed UTF-8 sequence that starts at text[at], 0 when
// none does: a stray continuation byte, a lead byte that no character has
// (C0, C1, F5 and above), a sequence cut short, an overlong form, a surrogate
// or a value past U+10FFFF.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return 1;
  std::size_t length = 4;
  unsigned char low = 0x80; // the bounds of the byte after the lead
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3;
  else if (lead < 0xF0 || lead > 0xF4)
    return 0;
  if (lead == 0xE0)
    low = 0xA0;
  else if (lead == 0xED)
    high = 0x9F;
  else if (lead == 0xF0)
    low = 0x90;
  else if (lead == 0xF4)
    high = 0x8F;
  if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high)
    return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
  }
  return length;
}

} // namespace

std::string ErrorLogText(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](char value) {
    const auto byte = static_cast<unsigned char>(value);
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequenceLength(text, i);
    // A byte of no character is escaped alone.
    const std::size_t taken = std::max<std::size_t>(length, 1);
    // U+0080 to U+009F are controls too: a terminal reads U+009B as CSI.
    const bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if ((length == 1 && byte >= 0x20 && byte != 0x7F) || (length > 1 && !c1))
      out.append(text.substr(i, length));
    else if (byte == '\n')
      out += "\\n";
    else if (byte == '\r')
      out += "\\r";
    else if (byte == '\t')
      out += "\\t";
    else
      for (std::size_t k = 0; k < taken; ++k)
        escape(text[i + k]);
    i += taken;
  }
  return out;
}

std::string ReportSectionLine() {
  std::string line = "*********** ";
  try {
    char buffer[100] = {};
    unsigned long length = sizeof buffer;
    if (TarselFileTime(true).GetString(buffer, length, false) == 0)
      line += buffer;
  } catch (...) {
    // The entry keeps its frame without the date.
  }
  line += " ***********\r\n";
  return line;
}

std::string ReportProgramHeader() {
  std::string header = "Tarsel Version ";
  header += kVersion;
  header += "\r\n";
  try {
    const CSysVersion version;
    std::string line = "OS: ";
    line += version.SystemName();
    line += " - ";
    line += version.ServicePack();
    header += line + "\r\n";
  } catch (...) {
    // Left out rather than replacing the error being logged.
  }
  try {
    header += IsAdmin(nullptr) ? "User IS Administrator\r\n" : "User is NOT Administrator\r\n";
  } catch (...) {
    // As above.
  }
  header += "\r\n";
  return header;
}

namespace {

// Appends `entry` to the file; false when it could not be opened or written.
bool appendEntry(const std::string& path, const std::string& entry) {
  const tarsel::platform::UniqueFd file =
      tarsel::platform::openFile(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (!file.valid())
    return false;
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR)
      return false;
  }
  const bool written = tarsel::platform::writeAll(file.get(), entry);
  ::flock(file.get(), LOCK_UN);
  return written;
}

void writeErrorInfo(const char* text) {
  std::string path;
  try {
    const CCamDataDir folder;
    path = folder.GetPath();
  } catch (...) {
    return;
  }
  if (path.empty())
    return;
  path += "/ErrorLog.txt";

  // The entry's frame ends its lines in CR LF; so do the text's own lines,
  // whichever line ends the caller wrote.
  std::string tail;
  for (std::string_view rest = text ? text : ""; !rest.empty();) {
    const std::size_t end = rest.find_first_of("\r\n");
    tail += ErrorLogText(rest.substr(0, end));
    if (end == std::string_view::npos)
      break;
    tail += "\r\n";
    rest.remove_prefix(end + (rest.substr(end, 2) == "\r\n" ? 2 : 1));
  }
  tail += "\r\n";

  std::lock_guard lock(logLock());
  // Stamped under the lock, so entries of this process stand in time order
  // (and the C library's time zone state is read by one thread at a time).
  std::string entry = ReportSectionLine();
  // The header goes with the first entry that this process gets into the
  // file, so a lost first entry does not leave the log without it.
  const bool withHeader = headerPending.load();
  if (withHeader)
    entry += ReportProgramHeader();
  entry += tail;
  if (appendEntry(path, entry) && withHeader)
    headerPending.store(false);
}

} // namespace

void WriteErrorInfo(const char* text) {
  // The caller is usually in the middle of handling a failure: leave its
  // error state as it was.
  const int savedErrno = errno;
  const DWORD savedLastError = GetLastError();
  try {
    writeErrorInfo(text);
  } catch (...) {
    // Logging must not throw.
  }
  SetLastError(savedLastError);
  errno = savedErrno;
}

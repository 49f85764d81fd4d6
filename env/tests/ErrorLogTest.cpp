/*
 * Tests what WriteErrorInfo appends to ErrorLog.txt in the data folder: entry frames, the
 * once-per-process header, CR LF line ends, byte escaping, and that concurrent threads and
 * processes neither lose nor interleave entries. Each test builds a LogHome so that CCamDataDir
 * resolves below a temporary home, which child processes inherit. Cross-process cases rerun this
 * test binary filtered to ErrorLogChild.*, passing the request in TARSEL_ERRORLOG_CHILD. parseLog
 * splits the file into Entry records, and entryText and parseEntryText trace each entry back to
 * its writer and check that it is whole.
 */
#include "env/ErrorReport.h"

#include "env/CamStorageDir.h"
#include "env/SysVersion.h"
#include "platform/Win32Error.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is given environ, so children see the variables this process has set.
extern char** environ;

namespace fs = std::filesystem;
using tarsel::test::readFile;
using tarsel::test::runProgram;
using tarsel::test::ScopedEnv;
using tarsel::test::TempDir;

namespace {

// A home folder of its own for one test; child processes inherit it.
struct LogHome {
  TempDir dir;
  ScopedEnv home{"HOME", dir.path()};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.path() + "/.config"};
  ScopedEnv data{"XDG_DATA_HOME", dir.path() + "/.local/share"};
  // Unset, so a value in the running environment cannot move the data folder.
  ScopedEnv documents{"XDG_DOCUMENTS_DIR", std::nullopt};

  std::string folder() const { return CCamDataDir().GetPath(); }
  std::string logPath() const { return folder() + "/ErrorLog.txt"; }
};

struct Entry {
  std::string stamp;
  // A full header also keeps its closing empty line: version, OS, administrator and empty, four
  // lines in all.
  std::vector<std::string> header; // empty when the entry has none
  std::string text;
};

// Splits the log into entries; `error` tells the first thing out of shape.
struct ParsedLog {
  std::vector<Entry> entries;
  std::string error;
};

// Every line must end in CR LF. An entry is a frame line, then an optional header from "Tarsel
// Version " through an empty line, then exactly one text line. For example, "*********** s
// ***********\r\nhi\r\n" gives one entry with stamp "s" and text "hi".
ParsedLog parseLog(const std::string& content) {
  ParsedLog log;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < content.size()) {
    const std::size_t end = content.find("\r\n", at);
    if (end == std::string::npos) {
      log.error = "text after the last CR LF";
      return log;
    }
    lines.push_back(content.substr(at, end - at));
    at = end + 2;
  }
  for (const std::string& line : lines) {
    // After the split on CR LF, any CR or LF left over is a bare one.
    if (line.find_first_of("\r\n") != std::string::npos) {
      log.error = "a lone CR or LF";
      return log;
    }
  }
  const std::string frame = "*********** ";
  const std::string frameEnd = " ***********";
  std::size_t i = 0;
  while (i < lines.size()) {
    const std::string& first = lines[i];
    // The size test comes first, so the tail comparison never starts before the line. A frame
    // needs at least 24 characters.
    if (first.size() < frame.size() + frameEnd.size() || first.compare(0, frame.size(), frame) != 0 ||
        first.compare(first.size() - frameEnd.size(), frameEnd.size(), frameEnd) != 0) {
      log.error = "line " + std::to_string(i) + " is no entry frame: " + first.substr(0, 80);
      return log;
    }
    Entry entry;
    entry.stamp = first.substr(frame.size(), first.size() - frame.size() - frameEnd.size());
    ++i;
    // rfind at position 0 is a starts-with test.
    if (i < lines.size() && lines[i].rfind("Tarsel Version ", 0) == 0) {
      while (i < lines.size() && !lines[i].empty())
        entry.header.push_back(lines[i++]);
      if (i == lines.size()) {
        log.error = "header without its empty line";
        return log;
      }
      entry.header.push_back(lines[i++]);
    }
    if (i == lines.size()) {
      log.error = "entry without text";
      return log;
    }
    // Only one text line is taken. A text that spans lines makes its next line fail the frame
    // check, so tests of multi-line entries do not use parseLog.
    entry.text = lines[i++];
    log.entries.push_back(std::move(entry));
  }
  return log;
}

std::string selfPath() {
  // Linux-specific: the running test binary, rerun as a child.
  return fs::read_symlink("/proc/self/exe").string();
}

// The text of entry `index` of writer `thread` of process `tag`: long and of
// varying length, so that a torn or mixed write shows.
std::string entryText(const std::string& tag, int thread, int index) {
  // Lengths run from 50 to 3049. For thread 1 and index 2, (131 + 74) % 3000 = 205, giving 255
  // letters 'b'.
  const std::size_t length = 50 + static_cast<std::size_t>((thread * 131 + index * 37) % 3000);
  return "entry " + tag + " " + std::to_string(thread) + " " + std::to_string(index) + " " +
         std::string(length, static_cast<char>('a' + thread % 26));
}

struct EntryKey {
  std::string tag;
  int thread = -1;
  int index = -1;
  bool operator<(const EntryKey& o) const {
    return std::tie(tag, thread, index) < std::tie(o.tag, o.thread, o.index);
  }
};

std::optional<EntryKey> parseEntryText(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  EntryKey key;
  std::string payload;
  if (!(in >> word >> key.tag >> key.thread >> key.index >> payload) || word != "entry")
    return std::nullopt;
  // Regenerating the whole text catches an entry that is cut short or mixed with another.
  if (entryText(key.tag, key.thread, key.index) != text)
    return std::nullopt;
  return key;
}

void waitForFile(const char* path) {
  if (!path)
    return;
  // Bounded: a missing go signal must not hang the test run.
  for (int i = 0; i < 2000 && access(path, F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// All threads wait for the same go file, so they start writing together. A null goFile starts them
// at once.
void writeEntries(const std::string& tag, int threads, int count, const char* goFile) {
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([&, t] {
      waitForFile(goFile);
      for (int i = 0; i < count; ++i)
        WriteErrorInfo(entryText(tag, t, i).c_str());
    });
  for (auto& writer : writers)
    writer.join();
}

pid_t spawnChild(const std::string& request) {
  // The variable only needs to be set during posix_spawn, which copies the environment into the
  // child at that moment.
  ScopedEnv childRequest("TARSEL_ERRORLOG_CHILD", request);
  const std::string exe = selfPath();
  std::string filter = "--gtest_filter=ErrorLogChild.*";
  char* argv[] = {const_cast<char*>(exe.c_str()), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's stdout goes to /dev/null so that its gtest output stays out of this run; stderr is
  // kept.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int waitChild(pid_t pid) {
  int status = 0;
  // Retries after signals. A child that did not exit normally counts as -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runChild(const std::string& request) {
  ScopedEnv childRequest("TARSEL_ERRORLOG_CHILD", request);
  return runProgram({selfPath(), "--gtest_filter=ErrorLogChild.*"}).exitCode;
}

// What the log holds for `text`, by UTF-8's own rules: the encoding of a
// character that is no control (C0, DEL, C1) stays; any other byte is written
// "\xhh", "\n", "\r" or "\t", or ends the line where the writer keeps breaks.
std::string loggedText(const std::string& text, bool lineBreaks) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Stray continuation bytes 0x80–0xBF get length 1, yet their value needs two bytes, so the
    // shortest-form test below rejects them. Leads 0xF8 and above fail the lead < 0xF8 test.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // 0x7F >> length keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    std::uint32_t value = length == 1 ? lead : lead & (0x7Fu >> length);
    bool whole = lead < 0xF8 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (text[i + k] & 0xC0) == 0x80;
      value = (value << 6) | (text[i + k] & 0x3F);
    }
    const std::size_t shortest = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    // This rejects overlong forms (C0 80 decodes to 0, whose shortest form is one byte), values
    // above U+10FFFF and surrogates. A rejected sequence is then handled one byte at a time, and
    // its later bytes are examined again as leads.
    whole = whole && shortest == length && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
    // Excludes C0 controls (< 0x20), DEL (0x7F) and C1 (0x80–0x9F).
    const bool kept = whole && value >= 0x20 && (value < 0x7F || value >= 0xA0);
    for (const std::size_t end = i + (whole ? length : 1); i < end; ++i) {
      const std::size_t named = std::string_view("\n\r\t").find(text[i]);
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
      // With lineBreaks, LF and CR each become CR LF; without it, they become backslash-n and
      // backslash-r. A tab is always backslash-t, and byte 0x01 becomes "\x01".
      out += kept        ? std::string(1, text[i])
             : named < 3 ? (lineBreaks && named < 2 ? "\r\n" : std::string{'\\', "nrt"[named]})
                         : escaped;
    }
  }
  return out;
}

std::string expectedHeader() {
  const CSysVersion version;
  // The version line is fixed text, while the OS and administrator lines come from the same calls
  // the writer's header reflects.
  std::string header = "Tarsel Version 4.1.2.43\r\nOS: ";
  header += version.SystemName();
  header += " - ";
  header += version.ServicePack();
  header += "\r\n";
  header += IsAdmin(nullptr) ? "User IS Administrator\r\n" : "User is NOT Administrator\r\n";
  header += "\r\n";
  return header;
}

} // namespace

// Runs only as a child of the tests below, which set TARSEL_ERRORLOG_CHILD to
// "<tag> <threads> <entries per thread> <lose the first entry: 0|1>".
TEST(ErrorLogChild, WritesTheRequestedEntries) {
  const char* request = std::getenv("TARSEL_ERRORLOG_CHILD");
  if (!request)
    GTEST_SKIP() << "runs only as a child process";
  std::istringstream in(request);
  std::string tag;
  int threads = 0;
  int count = 0;
  int loseFirst = 0;
  ASSERT_TRUE(in >> tag >> threads >> count >> loseFirst);
  // A folder under the log's name makes the first write fail. Removing it lets the later entries
  // reach the file.
  if (loseFirst) {
    const std::string path = CCamDataDir().GetPath() + std::string("/ErrorLog.txt");
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    WriteErrorInfo("lost");
    ASSERT_EQ(rmdir(path.c_str()), 0);
  }
  // Without TARSEL_ERRORLOG_GO, getenv gives null and the writers start at once.
  writeEntries(tag, threads, count, std::getenv("TARSEL_ERRORLOG_GO"));
}

TEST(ErrorLog, HeaderGoesWithTheFirstEntryOfEachProcess) {
  const LogHome home;
  // Each child is a new process, so child a's first entry and child b's only entry each carry a
  // header.
  ASSERT_EQ(runChild("a 1 2 0"), 0);
  ASSERT_EQ(runChild("b 1 1 0"), 0);

  const std::string content = readFile(home.logPath());
  const ParsedLog log = parseLog(content);
  ASSERT_EQ(log.error, "");
  ASSERT_EQ(log.entries.size(), 3u);

  // The first entry, byte for byte.
  const Entry& first = log.entries[0];
  EXPECT_NE(first.stamp.find("   "), std::string::npos)
      << "date and time are three blanks apart: " << first.stamp;
  const std::string firstEntry =
      "*********** " + first.stamp + " ***********\r\n" + expectedHeader() + entryText("a", 0, 0) + "\r\n";
  // Compares the first entry whole, including every CR LF.
  EXPECT_EQ(content.substr(0, firstEntry.size()), firstEntry);

  EXPECT_TRUE(log.entries[1].header.empty());
  EXPECT_EQ(log.entries[1].text, entryText("a", 0, 1));
  EXPECT_EQ(log.entries[2].header.size(), 4u);
  EXPECT_EQ(log.entries[2].text, entryText("b", 0, 0));
}

TEST(ErrorLog, HeaderWaitsForAnEntryThatReachesTheFile) {
  const LogHome home;
  // The first entry is lost, so the header must move to the first entry that is written.
  ASSERT_EQ(runChild("c 1 2 1"), 0);
  const ParsedLog log = parseLog(readFile(home.logPath()));
  ASSERT_EQ(log.error, "");
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.entries[0].header.size(), 4u);
  EXPECT_EQ(log.entries[0].text, entryText("c", 0, 0));
  EXPECT_TRUE(log.entries[1].header.empty());
}

TEST(ErrorLog, ThreadsAndProcessesWritingAtOnceLoseAndMixNoEntry) {
  const LogHome home;
  const std::string goFile = home.dir.file("go");
  const ScopedEnv go("TARSEL_ERRORLOG_GO", goFile);
  // Both children and the eight local threads wait for the go file, which the releaser writes
  // after 100 ms. That makes 8 × 50 + 50 + 50 = 500 entries.
  const pid_t first = spawnChild("p 1 50 0");
  const pid_t second = spawnChild("q 1 50 0");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    tarsel::test::writeFile(goFile, "go");
  });
  writeEntries("main", 8, 50, goFile.c_str());
  releaser.join();
  EXPECT_EQ(waitChild(first), 0);
  EXPECT_EQ(waitChild(second), 0);

  const std::string content = readFile(home.logPath());
  // Equal counts catch bare line breaks before the stricter parse.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'),
            std::count(content.begin(), content.end(), '\r'));
  const ParsedLog log = parseLog(content);
  ASSERT_EQ(log.error, "");
  ASSERT_EQ(log.entries.size(), 500u);

  std::map<EntryKey, int> seen;
  std::map<std::string, int> headers;
  std::map<std::string, int> entriesSoFar;
  for (const Entry& entry : log.entries) {
    const auto key = parseEntryText(entry.text);
    ASSERT_TRUE(key.has_value()) << "torn entry: " << entry.text.substr(0, 80);
    ++seen[*key];
    if (!entry.header.empty()) {
      EXPECT_EQ(entry.header.size(), 4u);
      ++headers[key->tag];
      // In file order, the header must sit on the first entry of its process.
      EXPECT_EQ(entriesSoFar[key->tag], 0) << "header not in the first entry of " << key->tag;
    }
    ++entriesSoFar[key->tag];
  }
  EXPECT_EQ(seen.size(), 500u);
  for (const auto& [key, times] : seen)
    EXPECT_EQ(times, 1) << key.tag << " " << key.thread << " " << key.index;
  EXPECT_EQ(entriesSoFar["main"], 400);
  EXPECT_EQ(entriesSoFar["p"], 50);
  EXPECT_EQ(entriesSoFar["q"], 50);
  EXPECT_EQ(headers["p"], 1);
  EXPECT_EQ(headers["q"], 1);
  // This process may have logged before this test.
  EXPECT_LE(headers["main"], 1);
}

TEST(ErrorLog, MissingFolderIsCreated) {
  const LogHome home;
  const std::string folder = home.folder();
  // WriteErrorInfo must recreate the whole folder.
  fs::remove_all(folder);
  ASSERT_FALSE(fs::exists(folder));
  WriteErrorInfo("into a new folder");
  const std::string content = readFile(folder + "/ErrorLog.txt");
  const std::string tail = "into a new folder\r\n";
  ASSERT_GE(content.size(), tail.size());
  EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
}

TEST(ErrorLog, EntryThatCannotBeWrittenIsLostWithoutAnError) {
  const LogHome home;
  const std::string folder = home.folder();
  const std::string log = folder + "/ErrorLog.txt";

  // The log file's name taken by a folder.
  ASSERT_TRUE(fs::create_directory(log));
  // A value set beforehand must survive the failed write.
  SetLastError(1223);
  EXPECT_NO_THROW(WriteErrorInfo("lost"));
  EXPECT_EQ(GetLastError(), 1223u);
  EXPECT_TRUE(fs::is_directory(log));
  // Nothing may be written inside the folder that took the log's name.
  EXPECT_TRUE(fs::is_empty(log));
  fs::remove(log);

  // The data folder's name taken by a file.
  fs::remove_all(folder);
  tarsel::test::writeFile(folder, "not a folder");
  EXPECT_NO_THROW(WriteErrorInfo("lost too"));
  EXPECT_EQ(readFile(folder), "not a folder");
  fs::remove(folder);

  // A folder without write permission (meaningless for the superuser).
  if (geteuid() != 0) {
    fs::create_directories(folder);
    // 0500 allows reading and listing but not creating files.
    ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
    EXPECT_NO_THROW(WriteErrorInfo("lost as well"));
    EXPECT_FALSE(fs::exists(log));
    // Write permission is restored so the folder can be removed afterwards.
    chmod(folder.c_str(), 0700);
  }
}

TEST(ErrorLog, NullTextWritesAnEmptyTextLine) {
  const LogHome home;
  // Null is written as an empty text.
  WriteErrorInfo(nullptr);
  const ParsedLog log = parseLog(readFile(home.logPath()));
  ASSERT_EQ(log.error, "");
  ASSERT_EQ(log.entries.size(), 1u);
  EXPECT_EQ(log.entries[0].text, "");
}

TEST(ErrorLog, EveryLineOfAnEntryEndsInCarriageReturnLineFeed) {
  const LogHome home;
  // LF, CR LF and a lone CR must each become one CR LF.
  WriteErrorInfo("first line\nsecond line\r\nthird line\rlast");
  const std::string text = readFile(home.logPath());
  EXPECT_NE(text.find("first line\r\nsecond line\r\nthird line\r\nlast\r\n"), std::string::npos) << text;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    EXPECT_TRUE(at > 0 && text[at - 1] == '\r') << "a bare line feed at " << at;
}

TEST(ErrorLog, EveryByteValueIsWrittenPrintableAndWellFormedTextAsItIs) {
  const LogHome home;
  // Each byte alone, after two-byte leads (C1 controls after 0xC2), second in
  // three- and four-byte characters at their ranges' edges, and as a lead.
  std::string text = "Caf\xC3\xA9 ";
  for (int value = 0; value < 256; ++value) {
    const char b = static_cast<char>(value);
    text += std::string{b,   ' ',    '\xC2', b,      ' ', '\xC3', b,      ' ',    '\xE0', b,   '\xA9',
                        ' ', '\xED', b,      '\xA9', ' ', '\xF0', b,      '\xA9', '\xA9', ' ', '\xF4',
                        b,   '\xA9', '\xA9', ' ',    b,   '\xA9', '\xA9', '\xA9', ' '};
  }
  // The writer itself (to which a C string's NUL is its end), and a text
  // from outside that a caller escapes first.
  std::string raw = text;
  // NUL bytes are dropped from raw because a C string ends at the first one. The escaped form
  // keeps them, since ErrorLogText writes them as text.
  std::erase(raw, '\0');
  for (const bool escapedFirst : {false, true}) {
    // Only the bytes this pass appends are examined.
    const std::size_t before = fs::exists(home.logPath()) ? readFile(home.logPath()).size() : 0;
    WriteErrorInfo(escapedFirst ? ErrorLogText(text).c_str() : raw.c_str());
    std::string entry = readFile(home.logPath()).substr(before);
    // The first line is the frame, and a header, when present, ends at the first empty line.
    entry.erase(0, entry.find("\r\n") + 2); // the frame, and the header with a process's first entry
    entry.erase(0, entry.rfind("Tarsel Version ", 0) == 0 ? entry.find("\r\n\r\n") + 4 : 0);
    // Text escaped first holds no raw breaks, so it is modelled with lineBreaks false. The raw
    // text lets the writer turn its CR and LF into line ends.
    EXPECT_EQ(entry, loggedText(escapedFirst ? text : raw, !escapedFirst) + "\r\n");
  }
}

/*
 * Tests the FileIo helpers. readWholeFile reads under a byte limit and reports a status, and it
 * can keep its descriptor. writeAll writes all bytes through a pipe's partial writes. replaceFile
 * writes a temporary and renames it over the target. UniqueFd owns a descriptor. Temporary names
 * come from a temporaryPath callback that receives the attempt number, so tests can force name
 * collisions. The checks cover several promises: an existing temporary is never removed, and a
 * failed call leaves the target and folder as they were. A kept descriptor refers to the very file
 * that was read or written.
 */
#include "platform/FileIo.h"

#include "platform/Win32Error.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tarsel::platform::FileContents;
using tarsel::platform::ReadOptions;
using tarsel::platform::ReadStatus;
using tarsel::platform::ReplaceOptions;
using tarsel::platform::ReplaceResult;
using tarsel::platform::UniqueFd;
using tarsel::test::readFile;
using tarsel::test::TempDir;
using tarsel::test::writeFile;

namespace {

// Bytes that are not all alike, so a chunk read twice or skipped shows.
std::string pattern(std::size_t size) {
  // Byte i is (i * 131 + i / 7) mod 256: byte 1 is 131, byte 7 is 150, and byte 256 is 36 rather
  // than repeating byte 0, so an offset error of one or of 256 changes the content.
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  return bytes;
}

// Default ReadOptions with only maxBytes changed.
ReadOptions limit(std::size_t maxBytes) {
  ReadOptions options;
  options.maxBytes = maxBytes;
  return options;
}

// Counts every entry, including names beginning with a dot, so a leftover temporary would raise
// the count.
std::size_t entriesIn(const std::string& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

// The callback ignores the attempt number, so every attempt asks for the same temporary name.
ReplaceOptions namedTemporary(const std::string& temporary) {
  ReplaceOptions options;
  options.temporaryPath = [temporary](int) { return temporary; };
  return options;
}

} // namespace

TEST(FileIo, WholeRegularFilesAreReadExactlyUpToTheCallersLimit) {
  TempDir dir;
  struct Row {
    std::size_t size;
    std::size_t maxBytes;
    ReadStatus status;
  };
  // The limit is inclusive: a file of exactly maxBytes is Ok and one byte more is TooLarge, so
  // maxBytes 0 admits only an empty file.
  const Row rows[] = {
      {0, 0, ReadStatus::Ok},
      {1, 1, ReadStatus::Ok},
      {65536, 65536, ReadStatus::Ok},         // exactly one read chunk
      {200001, 200001, ReadStatus::Ok},       // several chunks, the last one short
      {200001, 200000, ReadStatus::TooLarge}, // one byte over
      {1, 0, ReadStatus::TooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    const std::string path = dir.file("data.bin");
    const std::string bytes = pattern(row.size);
    writeFile(path, bytes);
    const FileContents contents = tarsel::platform::readWholeFile(path, limit(row.maxBytes));
    EXPECT_EQ(contents.status, row.status);
    // On any status but Ok the bytes are empty, never a partial read.
    EXPECT_EQ(contents.bytes, row.status == ReadStatus::Ok ? bytes : std::string());
    // Without keepOpen the descriptor is closed before the call returns.
    EXPECT_FALSE(contents.file.valid());
  }
}

TEST(FileIo, ReadFailuresSayWhatWasWrong) {
  TempDir dir;
  const FileContents missing = tarsel::platform::readWholeFile(dir.file("missing"), limit(100));
  EXPECT_EQ(missing.status, ReadStatus::Missing);
  // A missing file maps to ERROR_SUCCESS through win32ReadError.
  EXPECT_EQ(tarsel::platform::win32ReadError(missing), DWORD{ERROR_SUCCESS});

  // A folder is NotRegular and maps to ERROR_ACCESS_DENIED.
  const FileContents folder = tarsel::platform::readWholeFile(dir.path(), limit(100));
  EXPECT_EQ(folder.status, ReadStatus::NotRegular);
  EXPECT_EQ(tarsel::platform::win32ReadError(folder), DWORD{ERROR_ACCESS_DENIED});

  // Non-blocking: a FIFO without a writer must not hang the reader.
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ReadOptions options = limit(100);
  // nonBlocking lets the open of a FIFO return at once; it is then refused as NotRegular with
  // ERROR_INVALID_PARAMETER.
  options.nonBlocking = true;
  const FileContents pipe = tarsel::platform::readWholeFile(fifo, options);
  EXPECT_EQ(pipe.status, ReadStatus::NotRegular);
  EXPECT_EQ(tarsel::platform::win32ReadError(pipe), DWORD{ERROR_INVALID_PARAMETER});

  // A path below a missing folder reads as Missing, but a path below a regular file is Failed with
  // ENOTDIR kept in error.
  const FileContents notFolder = tarsel::platform::readWholeFile(dir.file("missing") + "/x", limit(100));
  EXPECT_EQ(notFolder.status, ReadStatus::Missing);
  writeFile(dir.file("plain"), "x");
  const FileContents underFile = tarsel::platform::readWholeFile(dir.file("plain") + "/x", limit(100));
  EXPECT_EQ(underFile.status, ReadStatus::Failed);
  EXPECT_EQ(underFile.error, ENOTDIR);

  writeFile(dir.file("big"), pattern(10));
  const FileContents big = tarsel::platform::readWholeFile(dir.file("big"), limit(9));
  // TooLarge maps to ERROR_NOT_ENOUGH_MEMORY.
  EXPECT_EQ(tarsel::platform::win32ReadError(big), DWORD{ERROR_NOT_ENOUGH_MEMORY});
}

TEST(FileIo, AKeptDescriptorIsTheFileThatWasRead) {
  TempDir dir;
  const std::string path = dir.file("kept");
  writeFile(path, "first");
  ReadOptions options = limit(100);
  options.keepOpen = true;
  // keepOpen hands the open descriptor back in contents.file, and info holds its stat.
  const FileContents contents = tarsel::platform::readWholeFile(path, options);
  ASSERT_TRUE(contents.ok());
  ASSERT_TRUE(contents.file.valid());
  struct stat st {};
  ASSERT_EQ(fstat(contents.file.get(), &st), 0);
  // The same inode proves the kept descriptor and the bytes come from one file, even if the path
  // were replaced after the read.
  EXPECT_EQ(st.st_ino, contents.info.st_ino);
  EXPECT_EQ(contents.info.st_size, 5);
}

TEST(FileIo, WriteAllDeliversEveryByteThroughPartialWrites) {
  // A pipe takes far less than this at once, so the writer sees partial writes.
  const std::string bytes = pattern(1 << 20);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);
  std::string received;
  // The reader drains the pipe until read returns 0, which happens only once every write end is
  // closed.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(readEnd.get(), buffer, sizeof buffer)) > 0)
      received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(tarsel::platform::writeAll(writeEnd.get(), bytes));
  // Closing the write end gives the reader its end of file; without it join would wait forever.
  writeEnd.reset();
  reader.join();
  EXPECT_EQ(received, bytes);

  TempDir dir;
  writeFile(dir.file("read-only"), "x");
  const UniqueFd readOnly = tarsel::platform::openFile(dir.file("read-only"), O_RDONLY);
  ASSERT_TRUE(readOnly.valid());
  // errno is cleared so that EBADF can only come from writeAll's own failed write on a read-only
  // descriptor.
  errno = 0;
  EXPECT_FALSE(tarsel::platform::writeAll(readOnly.get(), "y"));
  EXPECT_EQ(errno, EBADF);
}

TEST(FileIo, ReplacedFilesHoldTheNewBytesAndLeaveNoTemporary) {
  TempDir dir;
  const std::string target = dir.file("settings");
  writeFile(target, "old contents");
  ReplaceOptions options = namedTemporary(dir.file(".settings.tmp"));
  options.mode = 0640;
  options.keepOpen = true;
  // The target is replaced by renaming the named temporary over it, with the mode set to 0640, and
  // keepOpen returns the new file's descriptor.
  const ReplaceResult result = tarsel::platform::replaceFile(target, "new", options);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_EQ(readFile(target), "new");
  // Only the target remains in the folder, so the temporary was renamed away and not copied.
  EXPECT_EQ(entriesIn(dir.path()), 1u);
  struct stat onDisk {};
  struct stat kept {};
  ASSERT_EQ(stat(target.c_str(), &onDisk), 0);
  ASSERT_EQ(fstat(result.file.get(), &kept), 0);
  EXPECT_EQ(onDisk.st_mode & 07777, 0640u);
  // The kept descriptor has the inode now at the target path, so it is the new file and not the
  // old one.
  EXPECT_EQ(kept.st_ino, onDisk.st_ino);

  // Without keepOpen the descriptor is closed; a missing target is created.
  const std::string fresh = dir.file("fresh");
  // An empty payload creates a missing target as an empty file.
  const ReplaceResult created = tarsel::platform::replaceFile(fresh, "", namedTemporary(dir.file("t")));
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created.file.valid());
  EXPECT_EQ(readFile(fresh), "");

  // Bytes many write pieces long arrive whole and in order.
  const std::string large = pattern((3 << 20) + 17);
  ASSERT_TRUE(tarsel::platform::replaceFile(fresh, large, namedTemporary(dir.file("t"))).ok());
  EXPECT_EQ(readFile(fresh), large);
}

TEST(FileIo, TemporaryNamesThatExistAreSkippedAndNeverRemoved) {
  TempDir dir;
  const std::string target = dir.file("hive");
  const std::string leftover = dir.file("hive.tmp");
  writeFile(leftover, "left by a dead writer");

  // One name, not to be removed: the replace fails before touching anything.
  ReplaceResult result = tarsel::platform::replaceFile(target, "a", namedTemporary(leftover));
  EXPECT_EQ(result.error, EEXIST);
  EXPECT_FALSE(result.created);
  EXPECT_EQ(readFile(leftover), "left by a dead writer");

  // The next name is free.
  ReplaceOptions options;
  // Attempt 0 collides with the leftover and attempt 1 gets a free name, so the replace succeeds.
  options.temporaryPath = [&](int attempt) { return attempt == 0 ? leftover : dir.file("hive.tmp2"); };
  options.attempts = 2;
  result = tarsel::platform::replaceFile(target, "b", options);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(readFile(target), "b");
  EXPECT_EQ(readFile(leftover), "left by a dead writer");

  // Another try at the same name finds it taken again: it is never removed.
  options = namedTemporary(leftover);
  options.attempts = 2;
  EXPECT_EQ(tarsel::platform::replaceFile(target, "c", options).error, EEXIST);
  EXPECT_EQ(readFile(leftover), "left by a dead writer");
}

TEST(FileIo, FailedReplacesLeaveTheTargetAsItWas) {
  TempDir dir;
  // A missing parent folder fails with ENOENT before any temporary is created.
  const ReplaceResult noFolder =
      tarsel::platform::replaceFile(dir.file("none/file"), "x", namedTemporary(dir.file("none/t")));
  EXPECT_EQ(noFolder.error, ENOENT);
  EXPECT_FALSE(noFolder.created);

  // The rename fails: a folder with contents stands where the file should go.
  const std::string target = dir.file("busy");
  std::filesystem::create_directory(target);
  writeFile(target + "/inside", "kept");
  const ReplaceResult renameFailed =
      tarsel::platform::replaceFile(target, "x", namedTemporary(dir.file("busy.tmp")));
  EXPECT_NE(renameFailed.error, 0);
  EXPECT_TRUE(renameFailed.created);
  EXPECT_EQ(readFile(target + "/inside"), "kept");
  EXPECT_FALSE(std::filesystem::exists(dir.file("busy.tmp")));
}

TEST(FileIo, UniqueFdClosesExactlyOnce) {
  TempDir dir;
  writeFile(dir.file("f"), "x");
  int raw = -1;
  {
    UniqueFd first = tarsel::platform::openFile(dir.file("f"), O_RDONLY);
    ASSERT_TRUE(first.valid());
    raw = first.get();
    UniqueFd second(std::move(first));
    // Moving transfers ownership, so only second closes the descriptor when the scope ends.
    EXPECT_FALSE(first.valid()); // a moved-from holder owns nothing
    EXPECT_EQ(second.get(), raw);
    EXPECT_NE(fcntl(raw, F_GETFD), -1);
  }
  // After the scope the number is closed: F_GETFD fails with EBADF.
  EXPECT_EQ(fcntl(raw, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);

  UniqueFd released = tarsel::platform::openFile(dir.file("f"), O_RDONLY);
  // release gives up ownership without closing, and close on an empty holder returns 0 and does
  // nothing.
  const int kept = released.release();
  EXPECT_FALSE(released.valid());
  EXPECT_EQ(released.close(), 0);
  EXPECT_NE(fcntl(kept, F_GETFD), -1);
  // openFile sets FD_CLOEXEC on what it opens.
  EXPECT_EQ(fcntl(kept, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // A temporary UniqueFd takes the released descriptor back and closes it once.
  EXPECT_EQ(UniqueFd(kept).close(), 0);
}

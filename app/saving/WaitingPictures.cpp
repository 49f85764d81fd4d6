#include "app/saving/WaitingPictures.h"

#include "app/saving/RescueMark.h"
#include "env/ErrorReport.h"
#include "platform/FileIo.h"
#include "platform/TemporaryFileName.h"
#include "platform/WriterIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <vector>

namespace tarsel::saving {
namespace {

// The single mark of earlier versions.
constexpr const char* kOldMark = ".not-told";

void Log(const std::string& text) {
  WriteErrorInfo(ErrorLogText(text).c_str()); // one line, whatever the names in it
}

// Whether both paths name one file.
bool SameFile(const std::string& one, const std::string& other) {
  struct stat first {};
  struct stat second {};
  return ::lstat(one.c_str(), &first) == 0 && ::lstat(other.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool IsRegular(const std::string& path, struct stat& info) {
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the file at `path` is a whole JPEG picture: its start and end markers.
bool IsWholePicture(const std::string& path) {
  const platform::UniqueFd file = platform::openFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || info.st_size < 4)
    return false;
  std::array<unsigned char, 2> start{};
  std::array<unsigned char, 2> end{};
  return ::pread(file.get(), start.data(), 2, 0) == 2 &&
         ::pread(file.get(), end.data(), 2, info.st_size - 2) == 2 &&
         start == std::array<unsigned char, 2>{0xFF, 0xD8} && end == std::array<unsigned char, 2>{0xFF, 0xD9};
}

// A temporary copy that a writer that is gone left: its final name, else empty.
std::string FinalNameOfLeftover(const std::string& folder, const std::string& name) {
  const auto parts = platform::parseTemporaryFileName(name);
  struct stat info {};
  if (!parts || parts->machine != platform::temporaryMachine() || parts->writer == ::getpid() ||
      !platform::processIsGone(parts->writer) || !IsRegular(folder + "/" + name, info) ||
      info.st_uid != ::geteuid())
    return {};
  std::string base = name.substr(1, name.rfind(".tarsel-") - 1);
  if (base.empty() || base.front() == '.')
    base = "Picture" + base;
  return base;
}

// Gives a gone writer's temporary copy a visible name no file has; empty when none could be had.
std::string Recover(const std::string& folder, const std::string& name, const std::string& base) {
  for (unsigned index = 0; index < kNumberedNames; ++index) {
    const std::string target = folder + "/" + NumberedName(base, index);
    const std::string leftover = folder + "/" + name;
    if (::renameat2(AT_FDCWD, leftover.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    // A file system that cannot rename so gets a second name, then loses
    // the first while it is still that file.
    if ((errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) &&
        ::link(leftover.c_str(), target.c_str()) == 0) {
      if (SameFile(leftover, target))
        ::unlink(leftover.c_str());
      return target;
    }
    if (errno != EEXIST)
      break;
  }
  return {};
}

// The marks of gone writers whose pictures are there: counted and gone; so
// are the marks of pictures that are gone.
void TakeMarks(WaitingPictures& waiting) {
  const std::string marks = waiting.folder + "/" + RescueMark::kFolder;
  std::error_code error;
  std::filesystem::directory_iterator entries(marks, error);
  if (error)
    return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (platform::parseTemporaryFileName(name))
      continue;
    const RescueMark mark = RescueMark::Read(entry.path().string());
    if (!platform::writerIsGone(mark.writer))
      continue;
    const std::string picture = waiting.folder + "/" + name;
    if (struct stat info{}; IsRegular(picture, info)) {
      ++waiting.count;
      if (mark.size && info.st_size < *mark.size) {
        ++waiting.incomplete;
        Log("\"" + picture + "\" may be incomplete: it has " + std::to_string(info.st_size) + " of its " +
            std::to_string(*mark.size) + " bytes.");
      }
    }
    std::filesystem::remove(entry.path(), error);
  }
  std::filesystem::remove(marks, error);
}

} // namespace

std::string NumberedName(const std::string& name, unsigned index) {
  if (index == 0)
    return name;
  const std::filesystem::path plain(name);
  return plain.stem().string() + " (" + std::to_string(index + 1) + ")" + plain.extension().string();
}

WaitingPictures WaitingPictures::Take(const std::string& folder) {
  WaitingPictures waiting{folder};
  std::vector<std::string> names;
  if (DIR* entries = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(entries))
      names.emplace_back(entry->d_name);
    ::closedir(entries);
  }
  for (const std::string& name : names) {
    const std::string base = FinalNameOfLeftover(folder, name);
    if (base.empty())
      continue;
    const std::string target = Recover(folder, name, base);
    if (target.empty())
      continue;
    ++waiting.count;
    const bool whole = IsWholePicture(target);
    waiting.incomplete += whole ? 0 : 1;
    Log("A copy that a writer which ended before it was done left under the temporary name \"" + folder +
        "/" + name + "\" is now \"" + target + (whole ? "\"." : "\"; it may be incomplete."));
  }
  // An older version marked the folder as a whole: its pictures are those without a mark.
  std::error_code error;
  if (std::filesystem::remove(folder + "/" + kOldMark, error)) {
    for (const std::string& name : names) {
      struct stat info {};
      if (!name.starts_with('.') && IsRegular(folder + "/" + name, info) &&
          ::access(RescueMark::PathOf(folder + "/" + name).c_str(), F_OK) != 0)
        ++waiting.count;
    }
  }
  TakeMarks(waiting);
  return waiting;
}

} // namespace tarsel::saving

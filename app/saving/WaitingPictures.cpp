#include "app/saving/WaitingPictures.h"

#include "app/saving/RescueMark.h"
#include "env/ErrorReport.h"
#include "platform/FileIo.h"
#include "platform/SafeFileName.h"
#include "platform/TemporaryFileName.h"
#include "platform/WriterIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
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

// A temporary copy that a writer that is gone left: the visible name it
// gets, by the one rule for a name from a camera; else empty.
std::string VisibleNameOfLeftover(const std::string& folder, const std::string& name) {
  const auto parts = platform::parseTemporaryFileName(name);
  struct stat info {};
  if (!parts || !IsRegular(folder + "/" + name, info) || info.st_uid != ::geteuid() ||
      !platform::writerIsGone({parts->machine, parts->writer, 0, info.st_mtim}))
    return {};
  const std::string base = platform::safeFileName(name.substr(1, name.rfind(".tarsel-") - 1));
  return base.empty() ? std::string("Picture") : base;
}

// Gives a gone writer's temporary copy a visible name no file has; empty,
// with errno set, when none could be had.
std::string Recover(const std::string& folder, const std::string& name, const std::string& base) {
  const std::string leftover = folder + "/" + name;
  for (unsigned index = 0; index < kFreeNameCandidates; ++index) {
    const std::string target = folder + "/" + FreeNameCandidate(base, index);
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
      return {};
  }
  errno = EEXIST;
  return {};
}

} // namespace

std::string FreeNameCandidate(const std::string& name, unsigned index) {
  if (index == 0)
    return name;
  const std::filesystem::path plain(name);
  return plain.stem().string() + " (" + std::to_string(index + 1) + ")" + plain.extension().string();
}

WaitingPictures WaitingPictures::Find(const std::string& folder) {
  WaitingPictures waiting;
  waiting.folder = folder;
  std::vector<std::string> names;
  if (DIR* entries = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(entries))
      names.emplace_back(entry->d_name);
    ::closedir(entries);
  }
  for (const std::string& name : names) {
    const std::string visible = VisibleNameOfLeftover(folder, name);
    if (visible.empty())
      continue;
    ++waiting.count;
    waiting.incomplete += IsWholePicture(folder + "/" + name) ? 0 : 1;
    waiting.m_leftovers.push_back({name, visible});
  }
  // An older version marked the folder as a whole: its pictures are those without a mark.
  if (::access((folder + "/" + kOldMark).c_str(), F_OK) == 0) {
    waiting.m_olderMark = true;
    for (const std::string& name : names) {
      struct stat info {};
      if (!name.starts_with('.') && IsRegular(folder + "/" + name, info) &&
          ::access(RescueMark::PathOf(folder + "/" + name).c_str(), F_OK) != 0)
        ++waiting.count;
    }
  }
  // The marks of gone writers whose pictures are there are counted; those
  // of pictures that are gone go with them.
  const std::string marks = folder + "/" + RescueMark::kFolder;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(marks, error)) {
    const std::string name = entry.path().filename().string();
    struct stat markInfo {};
    if (platform::parseTemporaryFileName(name) || ::lstat(entry.path().c_str(), &markInfo) != 0)
      continue;
    const RescueMark mark = RescueMark::Read(entry.path().string());
    if (!platform::writerIsGone(mark.writer, markInfo.st_mtim))
      continue;
    waiting.m_marks.push_back({entry.path().string(), mark.writer});
    const std::string picture = folder + "/" + name;
    if (struct stat info{}; IsRegular(picture, info)) {
      ++waiting.count;
      if (mark.size && info.st_size < *mark.size) {
        ++waiting.incomplete;
        Log("\"" + picture + "\" may be incomplete: it has " + std::to_string(info.st_size) + " of its " +
            std::to_string(*mark.size) + " bytes.");
      }
    }
  }
  // No news: what is left of the told ones goes now.
  if (waiting.count == 0)
    waiting.Told();
  return waiting;
}

void WaitingPictures::Told() {
  for (const Leftover& leftover : std::exchange(m_leftovers, {})) {
    const std::string from = folder + "/" + leftover.name;
    const std::string target = Recover(folder, leftover.name, leftover.visible);
    const int failure = errno;
    if (!target.empty()) {
      Log("A copy that a writer which ended before it was done left under the temporary name \"" + from +
          "\" is now \"" + target + (IsWholePicture(target) ? "\"." : "\"; it may be incomplete."));
    } else if (failure != ENOENT) {
      Log("A copy that a writer which ended before it was done left under the temporary name \"" + from +
          "\" could not be given a visible name (" + std::strerror(failure) + "); it stays under that name.");
    }
  }
  // Only marks that are still those read: a picture that took a told one's
  // name since has a mark of its own.
  for (const Mark& mark : std::exchange(m_marks, {}))
    if (RescueMark::Read(mark.path).writer == mark.writer)
      ::unlink(mark.path.c_str());
  std::error_code error;
  std::filesystem::remove(folder + "/" + RescueMark::kFolder, error);
  if (std::exchange(m_olderMark, false))
    std::filesystem::remove(folder + "/" + kOldMark, error);
}

} // namespace tarsel::saving

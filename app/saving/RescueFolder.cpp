#include "app/saving/RescueFolder.h"

#include "app/saving/CopiesInFlight.h"
#include "app/saving/PrivateFolder.h"
#include "app/saving/RescueFlusher.h"
#include "app/saving/RescueMark.h"
#include "app/saving/SaveInfoMultiPics.h"
#include "app/saving/WaitingPictures.h"
#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "hostapi/IPictureFromCamera.h"
#include "platform/FileIo.h"
#include "platform/SafeFileName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarsel::saving {
namespace {

constexpr const char* kFolderName = "Rescued pictures";
// Room for the number a taken name gets and for the temporary name's parts.
constexpr std::size_t kLongestName = 200;

// `text` as one visible file name in the folder by the one rule for a name
// from a camera, as a saver names the picture (no separator or control
// character, its leading dots "_", so a picture is never hidden, nor taken
// for a mark or a temporary file), cut to kLongestName bytes before its
// extension.
std::string SafeName(std::string_view text) {
  std::string name = platform::safeFileName(text);
  if (name.empty())
    name = "Picture";
  if (name.size() > kLongestName) {
    const std::size_t dot = name.rfind('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : std::string();
    name = name.substr(0, kLongestName - extension.size()) + extension;
  }
  return name;
}

// Makes the data folder's rescue folder 0700, as the second place is: the
// names of a user's pictures are no one else's business. One that exists is
// closed to others when it is the user's own. Its parents are made as the
// data folder's are.
std::error_code MakeRescueFolder(const std::string& path, bool create) {
  if (create) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
      return error;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      return {errno, std::generic_category()};
  }
  const platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.valid())
    return {errno, std::generic_category()};
  struct stat info {};
  // A folder that cannot be changed (a read-only disk) is written into or not as it is.
  if (::fstat(folder.get(), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
    ::fchmod(folder.get(), info.st_mode & 07700);
  return {};
}

void Log(const std::string& text) {
  WriteErrorInfo(ErrorLogText(text).c_str()); // one line, whatever the names in it
}

std::string FolderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().string();
}

std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

bool SameTime(const timespec& one, const timespec& other) {
  return one.tv_sec == other.tv_sec && one.tv_nsec == other.tv_nsec;
}

// A new file named `name` in `folder`, or "stem (n)ext" when that is taken:
// an existing file is never opened.
platform::UniqueFd CreateUnique(const std::string& folder, const std::string& name, std::string& path) {
  for (unsigned index = 0; index < kFreeNameCandidates; ++index) {
    path = folder + "/" + FreeNameCandidate(name, index);
    platform::UniqueFd file = platform::openFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (file.valid() || errno != EEXIST)
      return file;
  }
  errno = EEXIST;
  return {};
}

// Removes a copy this process began whatever it holds (it was never whole)
// while `path` still names the file `file` is open on, and its mark while
// the mark is still this process's.
void RemoveUnfinished(const platform::UniqueFd& file, const std::string& path, bool marked) {
  struct stat own {};
  struct stat now {};
  if (::fstat(file.get(), &own) == 0 && ::lstat(path.c_str(), &now) == 0 && own.st_dev == now.st_dev &&
      own.st_ino == now.st_ino)
    ::unlink(path.c_str());
  const std::string mark = RescueMark::PathOf(path);
  if (marked && RescueMark::Read(mark).OfThisProcess())
    ::unlink(mark.c_str());
}

} // namespace

std::string RescueFolder::DefaultPath() {
  return std::string(CCamConfigDir().GetPath()) + "/" + kFolderName;
}

std::string RescueFolder::DefaultSecondPlace() {
  if (const char* named = std::getenv("TARSEL_RESCUE_SECOND_PLACE"); named && *named)
    return named;
  return "/var/tmp/tarsel-" + std::to_string(::geteuid());
}

std::string RescueFolder::NameFor(IPictureFromCamera& picture, const std::string& cameraName,
                                  std::uint32_t counter, std::int32_t digits) {
  // The camera's name is one part of the file name: a separator in it must not
  // be read as a folder.
  const std::string camera = platform::safeFileNamePart(cameraName);
  if (const char* own = picture.GetFileName(); own && *own)
    return camera + " " + SafeName(own);
  char number[16] = {};
  std::snprintf(number, sizeof number, "%0*u", static_cast<int>(BoundedDigits(digits)),
                static_cast<unsigned>(counter));
  // The camera's extension too: a separator in it would cut the name short.
  const char* extension = picture.GetExtension();
  return camera + number + platform::safeFileNamePart(extension ? extension : "");
}

RescueFolder::RescueFolder(std::string path, std::string secondPlace)
    : m_path(std::move(path)), m_secondPlace(std::move(secondPlace)) {}

std::string RescueFolder::SecondPath() const {
  return m_secondPlace + "/" + kFolderName;
}

RescuedFile RescueFolder::WriteInto(const std::string& folder, const std::string& name,
                                    std::string_view bytes, std::string& failure, bool& marked,
                                    UnflushedCopy& unflushed) {
  marked = false;
  std::string path;
  platform::UniqueFd file = CreateUnique(folder, name, path);
  if (!file.valid()) {
    failure = std::strerror(errno);
    return {};
  }
  const std::uint64_t ticket = CopiesInFlight::Begin(path);
  // The mark first, then the bytes under the name a start tells of; the
  // flushes come after (RescueFlusher), so a kill at any moment after the
  // write keeps the picture, and a power cut leaves a copy its mark tells
  // from a whole one.
  marked = RescueMark::Write(folder, NameOf(path), static_cast<off_t>(bytes.size()));
  const int markError = errno;
  struct stat written {};
  if (!platform::writeAll(file.get(), bytes) || ::fstat(file.get(), &written) != 0) {
    failure = std::strerror(errno);
    RemoveUnfinished(file, path, marked);
    CopiesInFlight::Done(ticket);
    return {};
  }
  CopiesInFlight::Written(ticket);
  if (!marked)
    failure = std::strerror(markError);
  // A flush changes neither the times nor the size taken here.
  unflushed = {std::move(file), path, written.st_dev, written.st_ino, marked, ticket};
  return {path, written.st_dev, written.st_ino, written.st_size, written.st_mtim, written.st_ctim};
}

RescuedFile RescueFolder::WriteSecond(const std::string& safe, std::string_view bytes, std::string& failure,
                                      std::string& folder, bool& marked, UnflushedCopy& unflushed) {
  int refused = 0;
  const std::string place = MakeOwnFolder(m_secondPlace, refused);
  if (!place.empty() && refused != 0)
    Log("\"" + m_secondPlace + "\" is not a folder of this user's own (" + std::strerror(refused) +
        "): the private folder \"" + place + "\" beside it takes the rescued pictures.");
  folder = place.empty() ? SecondPath() : place + "/" + kFolderName;
  if (place.empty() || (refused = MakePrivateFolder(folder)) != 0) {
    failure = std::strerror(refused);
    return {};
  }
  return WriteInto(folder, safe, bytes, failure, marked, unflushed);
}

RescuedFile RescueFolder::Rescue(IPictureFromCamera& picture, const std::string& cameraName,
                                 const std::string& name) {
  return Rescue(picture.GetDataSnapshot(), cameraName, name);
}

RescuedFile RescueFolder::Rescue(const std::shared_ptr<const IPictureFromCamera::Bytes>& data,
                                 const std::string& cameraName, const std::string& name, bool ahead,
                                 RescueFlusher* flusher) {
  const std::string safe = SafeName(name);
  const std::string what = "Picture \"" + safe + "\" of camera \"" + cameraName + "\"";
  if (!data || data->empty()) {
    Log(what + " has no data and could not be rescued to \"" + m_path + "\".");
    return {};
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
  std::string failure;
  RescuedFile file;
  UnflushedCopy unflushed;
  bool marked = false;
  if (const std::error_code error = MakeRescueFolder(m_path, true))
    failure = error.message();
  else
    file = WriteInto(m_path, safe, bytes, failure, marked, unflushed);
  if (file.written() && !marked) {
    // Unmarked, the next start would not tell of it: the second place takes
    // it with its mark, else it stays where it is.
    std::string second;
    std::string secondFailure;
    bool secondMarked = false;
    UnflushedCopy secondUnflushed;
    const RescuedFile other = WriteSecond(safe, bytes, secondFailure, second, secondMarked, secondUnflushed);
    if (other.written() && secondMarked) {
      CopiesInFlight::Done(unflushed.ticket);
      if (Unchanged(file))
        ::unlink(file.path.c_str());
      file = other;
      unflushed = std::move(secondUnflushed);
    } else {
      if (other.written()) {
        CopiesInFlight::Done(secondUnflushed.ticket);
        Remove(other);
      }
      Log("\"" + file.path + "\" could not be marked, so the next start will not tell of it: " + failure);
    }
  } else if (!file.written()) {
    Log(what + " could not be rescued to \"" + m_path + "\": " + failure + ".");
    std::string second;
    file = WriteSecond(safe, bytes, failure, second, marked, unflushed);
    if (!file.written()) {
      Log(what + " could not be rescued to \"" + second + "\" either: " + failure + ".");
      return {};
    }
  }
  if (flusher)
    flusher->Add(std::move(unflushed));
  else
    RescueFlusher::FlushNow(unflushed);
  if (!ahead)
    LogLeftBehind(file, cameraName, false);
  return file;
}

void RescueFolder::LogLeftBehind(const RescuedFile& file, const std::string& cameraName, bool mayBeSaved) {
  const std::string camera = cameraName.empty() ? std::string() : " of camera \"" + cameraName + "\"";
  Log("Picture \"" + NameOf(file.path) + "\"" + camera +
      (mayBeSaved ? " is not saved yet" : " was not saved") + "; it was rescued to \"" + file.path +
      "\" in the folder \"" + FolderOf(file.path) + "\".");
}

bool RescueFolder::Unchanged(const RescuedFile& file) {
  struct stat now {};
  return file.written() && ::lstat(file.path.c_str(), &now) == 0 && S_ISREG(now.st_mode) &&
         now.st_dev == file.device && now.st_ino == file.inode && now.st_size == file.size &&
         SameTime(now.st_mtim, file.modified) && SameTime(now.st_ctim, file.changed);
}

bool RescueFolder::Remove(const RescuedFile& file) {
  bool removed = false;
  if (Unchanged(file))
    removed = ::unlink(file.path.c_str()) == 0;
  else if (struct stat other{}; ::lstat(file.path.c_str(), &other) == 0)
    Log("\"" + file.path + "\" is no longer the rescued copy written there; the file stays.");
  Told(file.path);
  return removed;
}

void RescueFolder::Told(const std::string& path) {
  // Only a mark of this process's own: another program's copy may have
  // taken the name since.
  const std::string mark = RescueMark::PathOf(path);
  if (RescueMark::Read(mark).OfThisProcess())
    ::unlink(mark.c_str());
}

std::vector<WaitingPictures> RescueFolder::FindNotice() {
  std::vector<WaitingPictures> places;
  // A folder an earlier version made open to others is closed now.
  MakeRescueFolder(m_path, false);
  if (WaitingPictures here = WaitingPictures::Find(m_path); here.count > 0)
    places.push_back(std::move(here));
  // Only second places that are the user's own are looked into: their marks
  // name files that are removed.
  for (const std::string& place : OwnFolders(m_secondPlace)) {
    const std::string second = place + "/" + kFolderName;
    if (MakePrivateFolder(second, false) != 0)
      continue;
    if (WaitingPictures there = WaitingPictures::Find(second); there.count > 0)
      places.push_back(std::move(there));
  }
  return places;
}

} // namespace tarsel::saving

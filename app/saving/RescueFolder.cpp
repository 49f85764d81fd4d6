#include "app/saving/RescueFolder.h"

#include "app/saving/PrivateFolder.h"
#include "app/saving/SaveInfoMultiPics.h"
#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "env/FileSystem.h"
#include "hostapi/IPictureFromCamera.h"
#include "platform/FileIo.h"
#include "platform/SafeFileName.h"
#include "platform/TemporaryFileName.h"
#include "platform/WriterIdentity.h"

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
// One mark per picture not told yet, named as the picture.
constexpr const char* kMarks = ".rescued-not-told";
// The single mark of earlier versions.
constexpr const char* kOldMark = ".not-told";
// Room for the number a taken name gets and for the temporary name's parts.
constexpr std::size_t kLongestName = 200;

// `text` as one visible file name in the folder: no folder part, and the one
// rule for a name from a camera (no separator or control character, its
// leading dots "_", so a picture is never hidden, nor taken for a mark or a
// temporary file), cut to kLongestName bytes before its extension.
std::string SafeName(std::string_view text) {
  if (const auto slash = text.find_last_of("/\\"); slash != std::string_view::npos)
    text.remove_prefix(slash + 1);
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

// Writes `bytes` whole as a new file named `name`, or "stem (n)ext" when
// that is taken, through a temporary file: a write cut short leaves no part
// of a picture under a picture's name. The folder is flushed by the caller.
platform::ReplaceResult CreateUnique(const std::string& folder, const std::string& name,
                                     std::string_view bytes) {
  const std::filesystem::path plain(name);
  platform::ReplaceOptions options;
  options.syncFolder = false;
  options.temporaryPath = [&](int attempt) {
    return folder + "/" + platform::temporaryFileName(name, attempt);
  };
  options.attempts = 8;
  options.createMode = 0600;
  options.noReplace = true;
  options.nextTarget = [&](unsigned index) {
    return folder + "/" + plain.stem().string() + " (" + std::to_string(index + 1) + ")" +
           plain.extension().string();
  };
  options.targets = 99999;
  return platform::replaceFile(folder + "/" + name, bytes, options);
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

// Leaves the mark of a picture written into `folder`, naming this process as
// its writer; whole or not at all, so a start never reads half a writer.
// Its folder is flushed by the caller. A mark that a power cut leaves empty
// names no writer, so the next start tells of its picture.
// Whether the mark is there (a full disk may take the picture but not its mark).
bool Mark(const std::string& folder, const std::string& name) {
  const std::string marks = folder + "/" + kMarks;
  platform::ReplaceOptions options;
  options.temporaryPath = [&](int attempt) {
    return marks + "/" + platform::temporaryFileName(name, attempt);
  };
  options.attempts = 8;
  options.createMode = 0600;
  options.syncFile = false;
  options.syncFolder = false;
  // Twice: a start that found the marks' folder empty may remove it between
  // its making and the mark.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::mkdir(marks.c_str(), 0700) != 0 && errno != EEXIST)
      return false;
    const platform::ReplaceResult marked =
        platform::replaceFile(marks + "/" + name, platform::thisWriter() + "\n", options);
    if (marked.ok())
      return true;
    errno = marked.error;
    if (marked.error != ENOENT)
      return false;
  }
  return false;
}

std::string MarkOf(const std::string& path) {
  return FolderOf(path) + "/" + kMarks + "/" + NameOf(path);
}

// The writer a mark names; empty for a mark of earlier versions.
std::string WriterOf(const std::string& mark) {
  platform::ReadOptions options;
  options.maxBytes = 256;
  options.nonBlocking = true;
  return platform::readWholeFile(mark, options).bytes;
}

// Whether `folder` has marks of pictures that are still there and whose
// writer is gone; those marks go, and so do the marks of pictures that are
// gone. A live writer's marks stay: its pictures are no news.
bool TakeMarks(const std::string& folder) {
  std::error_code error;
  bool told = std::filesystem::remove(folder + "/" + kOldMark, error);
  const std::string marks = folder + "/" + kMarks;
  platform::removeOwnLeftovers(marks);
  std::filesystem::directory_iterator entries(marks, error);
  if (error)
    return told;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    // A mark still being written, or one whose writer lives: no news.
    if (platform::parseTemporaryFileName(name) || !platform::writerIsGone(WriterOf(entry.path().string())))
      continue;
    told =
        std::filesystem::is_regular_file(std::filesystem::symlink_status(folder + "/" + name, error)) || told;
    std::filesystem::remove(entry.path(), error);
  }
  std::filesystem::remove(marks, error);
  return told;
}

// Whether `path` still names the file `file` describes.
bool StillTheFile(const RescuedFile& file) {
  struct stat now {};
  return ::lstat(file.path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == file.device &&
         now.st_ino == file.inode && now.st_size == file.size && now.st_mtim.tv_sec == file.modified.tv_sec &&
         now.st_mtim.tv_nsec == file.modified.tv_nsec;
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
                                    std::string_view bytes, std::string& failure) {
  RemoveStaleTemporaryFiles(folder);
  const platform::ReplaceResult written = CreateUnique(folder, name, bytes);
  if (!written.ok()) {
    failure = std::strerror(written.error);
    return {};
  }
  const bool marked = Mark(folder, NameOf(written.target));
  const int markError = errno;
  // Both names last once their folders are flushed: where one journal holds
  // both, the second flush finds nothing left to write.
  platform::flushFolder(folder);
  if (marked)
    platform::flushFolder(folder + "/" + kMarks);
  else
    Log("\"" + written.target +
        "\" could not be marked, so the next start will not tell of it: " + std::strerror(markError));
  return {written.target, written.written.st_dev, written.written.st_ino, written.written.st_size,
          written.written.st_mtim};
}

RescuedFile RescueFolder::Rescue(IPictureFromCamera& picture, const std::string& cameraName,
                                 const std::string& name) {
  return Rescue(picture.GetDataSnapshot(), cameraName, name);
}

RescuedFile RescueFolder::Rescue(const std::shared_ptr<const IPictureFromCamera::Bytes>& data,
                                 const std::string& cameraName, const std::string& name, bool ahead) {
  const std::string safe = SafeName(name);
  const std::string what = "Picture \"" + safe + "\" of camera \"" + cameraName + "\"";
  if (!data || data->empty()) {
    Log(what + " has no data and could not be rescued to \"" + m_path + "\".");
    return {};
  }
  const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
  std::string failure;
  RescuedFile file;
  std::string folder = m_path;
  std::error_code error;
  std::filesystem::create_directories(m_path, error);
  if (error)
    failure = error.message();
  else
    file = WriteInto(m_path, safe, bytes, failure);
  if (!file.written()) {
    Log(what + " could not be rescued to \"" + m_path + "\": " + failure + ".");
    int refused = 0;
    const std::string place = MakeOwnFolder(m_secondPlace, refused);
    if (!place.empty() && refused != 0)
      Log("\"" + m_secondPlace + "\" is not a folder of this user's own (" + std::strerror(refused) +
          "): the private folder \"" + place + "\" beside it takes the rescued pictures.");
    folder = place.empty() ? SecondPath() : place + "/" + kFolderName;
    if (place.empty() || (refused = MakePrivateFolder(folder)) != 0)
      failure = std::strerror(refused);
    else
      file = WriteInto(folder, safe, bytes, failure);
    if (!file.written()) {
      Log(what + " could not be rescued to \"" + folder + "\" either: " + failure + ".");
      return {};
    }
  }
  Log(what + (ahead ? " is not saved yet" : " was not saved") + "; it was rescued to \"" + file.path +
      "\" in the folder \"" + folder + "\".");
  return file;
}

bool RescueFolder::Remove(const RescuedFile& file) {
  bool removed = false;
  if (StillTheFile(file))
    removed = ::unlink(file.path.c_str()) == 0;
  else if (struct stat other{}; ::lstat(file.path.c_str(), &other) == 0)
    Log("\"" + file.path + "\" is no longer the rescued copy written there; the file stays.");
  Told(file.path);
  if (removed)
    Log("The rescued copy \"" + file.path + "\" was removed: its picture was saved or discarded.");
  return removed;
}

void RescueFolder::Told(const std::string& path) {
  // Only a mark of this process's own: another program's copy may have
  // taken the name since.
  const std::string mark = MarkOf(path);
  if (WriterOf(mark) == platform::thisWriter() + "\n")
    ::unlink(mark.c_str());
}

std::vector<std::string> RescueFolder::TakeNotice() {
  std::vector<std::string> places;
  if (TakeMarks(m_path))
    places.push_back(m_path);
  // Only second places that are the user's own are looked into: their marks
  // name files that are removed.
  for (const std::string& place : OwnFolders(m_secondPlace)) {
    const std::string second = place + "/" + kFolderName;
    if (MakePrivateFolder(second, false) == 0 && TakeMarks(second))
      places.push_back(second);
  }
  return places;
}

} // namespace tarsel::saving

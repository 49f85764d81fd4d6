#include "app/saving/RescueFolder.h"

#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "hostapi/IPictureFromCamera.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarsel::saving {
namespace {

constexpr const char* kNoticeFile = ".not-told";

// The camera's name of the picture without any folder part; camera-supplied
// names never leave the rescue folder.
std::string OwnName(IPictureFromCamera& picture) {
  const char* given = picture.GetFileName();
  std::string name = given ? given : "";
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") {
    const char* extension = picture.GetExtension();
    name = std::string("Picture") + (extension ? extension : "");
  }
  return name;
}

// Opens a new file named `name`, or "stem (n)ext" when that is taken.
platform::UniqueFd CreateUnique(const std::string& folder, const std::string& name, std::string& path) {
  const std::filesystem::path plain(name);
  const std::string stem = plain.stem().string();
  const std::string extension = plain.extension().string();
  for (int number = 1; number < 100000; ++number) {
    path = folder + "/" + (number == 1 ? name : stem + " (" + std::to_string(number) + ")" + extension);
    platform::UniqueFd fd = platform::openFile(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd.get() >= 0 || errno != EEXIST)
      return fd;
  }
  errno = EEXIST;
  return {};
}

void Log(const std::string& text) {
  WriteErrorInfo(text.c_str());
}

} // namespace

std::string RescueFolder::DefaultPath() {
  return std::string(CCamConfigDir().GetPath()) + "/Rescued pictures";
}

RescueFolder::RescueFolder(std::string path) : m_path(std::move(path)) {}

std::string RescueFolder::Rescue(IPictureFromCamera& picture, const std::string& cameraName) {
  const std::string name = OwnName(picture);
  const std::string what = "Picture \"" + name + "\" of camera \"" + cameraName + "\"";
  const auto bytes = picture.GetDataSnapshot();
  if (!bytes || bytes->empty()) {
    Log(what + " has no data and could not be rescued to \"" + m_path + "\".");
    return {};
  }
  std::error_code error;
  std::filesystem::create_directories(m_path, error);
  std::string path;
  platform::UniqueFd fd = error ? platform::UniqueFd() : CreateUnique(m_path, name, path);
  if (fd.get() < 0) {
    const std::string reason = error ? error.message() : std::strerror(errno);
    Log(what + " could not be rescued to \"" + m_path + "\": " + reason + ".");
    return {};
  }
  const bool written =
      platform::writeAll(fd.get(),
                         std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())) &&
      fsync(fd.get()) == 0;
  const int savedErrno = errno;
  fd.reset();
  if (!written) {
    std::filesystem::remove(path, error);
    Log(what + " could not be rescued to \"" + m_path + "\": " + std::strerror(savedErrno) + ".");
    return {};
  }
  Log(what + " was not saved; it was rescued to \"" + path + "\" in the folder \"" + m_path + "\".");
  platform::openFile(m_path + "/" + kNoticeFile, O_WRONLY | O_CREAT, 0600);
  return path;
}

bool RescueFolder::TakeNotice() {
  std::error_code error;
  return std::filesystem::remove(m_path + "/" + kNoticeFile, error);
}

} // namespace tarsel::saving

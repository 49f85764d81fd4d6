#include "app/saving/RescueFolder.h"

#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "env/FileSystem.h"
#include "hostapi/IPictureFromCamera.h"
#include "platform/FileIo.h"
#include "platform/SafeFileName.h"
#include "platform/TemporaryFileName.h"

#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarsel::saving {
namespace {

constexpr const char* kNoticeFile = ".not-told";

// The camera's name of the picture without any folder part; camera-supplied
// names never leave the rescue folder. Its leading dots become "_": a
// picture there is never hidden, nor taken for the folder's notice or a
// temporary file.
std::string OwnName(IPictureFromCamera& picture) {
  const char* given = picture.GetFileName();
  std::string name = given ? given : "";
  if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
    name.erase(0, slash + 1);
  if (name.empty() || name == "." || name == "..") {
    const char* extension = picture.GetExtension();
    name = std::string("Picture") + (extension ? extension : "");
  }
  return platform::safeFileName(name);
}

// Writes `bytes` whole as a new file named `name`, or "stem (n)ext" when
// that is taken, through a temporary file: a write cut short leaves no part
// of a picture under a picture's name.
platform::ReplaceResult CreateUnique(const std::string& folder, const std::string& name,
                                     std::string_view bytes) {
  const std::filesystem::path plain(name);
  platform::ReplaceOptions options;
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
  if (error) {
    Log(what + " could not be rescued to \"" + m_path + "\": " + error.message() + ".");
    return {};
  }
  RemoveStaleTemporaryFiles(m_path);
  const platform::ReplaceResult written = CreateUnique(
      m_path, name, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!written.ok()) {
    Log(what + " could not be rescued to \"" + m_path + "\": " + std::strerror(written.error) + ".");
    return {};
  }
  const std::string& path = written.target;
  Log(what + " was not saved; it was rescued to \"" + path + "\" in the folder \"" + m_path + "\".");
  platform::openFile(m_path + "/" + kNoticeFile, O_WRONLY | O_CREAT, 0600);
  return path;
}

bool RescueFolder::TakeNotice() {
  std::error_code error;
  return std::filesystem::remove(m_path + "/" + kNoticeFile, error);
}

} // namespace tarsel::saving

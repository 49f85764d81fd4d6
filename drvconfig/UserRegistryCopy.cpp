/*
 * Copies the user hive into a private temporary folder and points TARSEL_REGISTRY_DIR at it, for a
 * program run as root. Make picks the path, reads it through ReadUserFile with the user's rights,
 * and rejects it unless it parses with no issue. It then writes the bytes into a mkdtemp folder
 * and sets the variable; the destructor removes the folder. Each failure leaves a report and one
 * of the two registry exit codes.
 */
#include "drvconfig/UserRegistryCopy.h"

#include "drvconfig/ConfigExitCodes.h"
#include "drvconfig/ConfigTexts.h"
#include "drvconfig/InvokingUser.h"
#include "drvconfig/UserFileReader.h"
#include "platform/FileIo.h"
#include "platform/reg/RegistryHive.h"
#include "platform/reg/RegistryNames.h"
#include "platform/reg/RegistryTextFormat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace tarsel::drvconfig {

namespace {

// The registry file the refresh serves: the invoking user's, else the
// program's own; a folder set for the user hive is kept.
std::string RegistryPath(const std::optional<InvokingUser>& user) {
  const char* folder = std::getenv("TARSEL_REGISTRY_DIR");
  // With a user, the user's home is used only when no folder is set or the variable is empty; a
  // set folder goes through pathFromEnvironment.
  if (user && !(folder && *folder))
    return user->home + "/.config/drevant/user.reg";
  return reg::RegistryHive::pathFromEnvironment(reg::RegistryHive::Kind::CurrentUser);
}

std::string ReadFailure(const UserFileRead& read, std::chrono::milliseconds limit) {
  using Status = UserFileRead::Status;
  switch (read.status) {
  case Status::Link:
    return "it is a symbolic link";
  case Status::NotRegular:
    return "it is not a regular file";
  case Status::TooLarge:
    return "it is larger than " + std::to_string(reg::kMaxHiveFileSize) + " bytes";
  case Status::Failed:
    return std::strerror(read.error);
  case Status::TimedOut:
    return "the read did not end within " + std::to_string(limit.count()) + " ms";
  default:
    return "the reading process failed";
  }
}

} // namespace

CUserRegistryCopy::CUserRegistryCopy(std::chrono::milliseconds readLimit) : m_readLimit(readLimit) {}

CUserRegistryCopy::~CUserRegistryCopy() {
  if (m_folder.empty())
    return;
  // The folder is this object's own (mkdtemp): the copy goes with whatever
  // the registry kept beside it, such as its lock file.
  std::error_code ignored;
  std::filesystem::remove_all(m_folder, ignored);
}

int CUserRegistryCopy::Make(std::string& report) {
  const std::optional<InvokingUser> user = FindInvokingUser();
  const std::string path = RegistryPath(user);
  const UserFileRead read = ReadUserFile(path, user, reg::kMaxHiveFileSize, m_readLimit);
  // A missing file goes on with no bytes, which makes an empty hive.
  if (read.status != UserFileRead::Status::Read && read.status != UserFileRead::Status::Missing) {
    report = RegistryUnreadableText(path, ReadFailure(read, m_readLimit)).toStdString();
    return kExitRegistryUnreadable;
  }
  const std::vector<reg::RegistryParseIssue> issues = reg::RegistryTextFormat::issues(read.bytes);
  if (!issues.empty()) {
    // Only the first issue is reported, by its line number.
    report = RegistryMalformedText(path, issues.front().line, issues.front().reason).toStdString();
    return kExitRegistryMalformed;
  }

  std::error_code error;
  std::string folder = (std::filesystem::temp_directory_path(error) / "tarsel-vesk-XXXXXX").string();
  if (error || !::mkdtemp(folder.data())) {
    report =
        RegistryUnreadableText(path, std::string("no private folder for its copy: ") + std::strerror(errno))
            .toStdString();
    return kExitRegistryUnreadable;
  }
  // Set before the copy is written, so the destructor removes the folder even when a later step
  // fails.
  m_folder = folder;
  // With a missing file the folder stays empty and no user.reg is made.
  if (read.status == UserFileRead::Status::Read) {
    const platform::UniqueFd copy =
        platform::openFile(m_folder + "/user.reg", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!copy.valid() || !platform::writeAll(copy.get(), read.bytes)) {
      report =
          RegistryUnreadableText(path, std::string("its copy cannot be written: ") + std::strerror(errno))
              .toStdString();
      return kExitRegistryUnreadable;
    }
  }
  // Last, so the hive is redirected only after its copy is complete.
  if (::setenv("TARSEL_REGISTRY_DIR", m_folder.c_str(), 1) != 0) {
    report = RegistryUnreadableText(path, std::strerror(errno)).toStdString();
    return kExitRegistryUnreadable;
  }
  return kExitDone;
}

} // namespace tarsel::drvconfig

/*
 * Carries out the steps of the installation exports. The paths come from pathsFromEnvironment.
 * writeRules renders the rule text and replaces the rule file, and applyRules asks udevadm to
 * reload its rules and then re-trigger the scsi_generic nodes. update, install and uninstall
 * combine these two steps and map their outcomes to the exports' result codes. Both kNotInstalled
 * and kApplied are 1, but each belongs to a different call.
 */
#include "veskinst/VeskAccessInstaller.h"

#include "platform/FileIo.h"
#include "platform/Win32Error.h"
#include "veskinst/BrantelVeskInst.h"
#include "veskinst/ProgramRun.h"
#include "veskinst/UdevRuleFile.h"
#include "vesklib/SupportedCameraList.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::veskinst {

namespace {

constexpr int kDone = 0;
constexpr int kNotInstalled = 1;
constexpr int kApplied = 1;
constexpr int kNotApplied = 0;

// A variable that is set but empty counts as unset.
std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

// An errno becomes a Win32 number and then a negative HRESULT.
int failure(int err) {
  return static_cast<int>(HRESULT_FROM_WIN32(Win32FromErrno(err)));
}

} // namespace

VeskAccessInstaller::Paths VeskAccessInstaller::pathsFromEnvironment() {
  Paths paths;
  paths.rulesFolder = environmentOr("TARSEL_UDEV_RULES_DIR", "/etc/udev/rules.d");
  paths.sysfsRoot = environmentOr("TARSEL_SYSFS_ROOT", "/sys");
  // A set TARSEL_UDEVADM is used as given. Otherwise the first executable of the four fixed paths
  // is taken, and if none is executable the path stays empty, which applyRules reads as NoUdevadm.
  paths.udevadm = environmentOr("TARSEL_UDEVADM", "");
  if (paths.udevadm.empty()) {
    // Only the system's own folders: an elevated caller must not run a
    // program that the user's PATH names.
    for (const char* candidate : {"/usr/bin/udevadm", "/bin/udevadm", "/usr/sbin/udevadm", "/sbin/udevadm"}) {
      if (::access(candidate, X_OK) == 0) {
        paths.udevadm = candidate;
        break;
      }
    }
  }
  return paths;
}

VeskAccessInstaller::VeskAccessInstaller(Paths paths, std::chrono::milliseconds udevLimit)
    : m_paths(std::move(paths)), m_udevLimit(udevLimit) {}

std::string VeskAccessInstaller::ruleFile() const {
  return m_paths.rulesFolder + "/" + kRuleFileName;
}

int VeskAccessInstaller::isRegistered() const {
  struct stat info {};
  // A directory with the rule file's name does not count as the rule being in place.
  if (::stat(ruleFile().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return 0;
  const std::string driverClass = m_paths.sysfsRoot + "/class/scsi_generic";
  if (::stat(driverClass.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    return 0;
  return 1;
}

int VeskAccessInstaller::writeRules(const std::vector<std::string>& names) const {
  const std::string text = UdevRuleFile::text(names);
  platform::ReplaceOptions options;
  // A temporary name for each attempt. For example, pid 4242 on attempt 3 gives
  // "<folder>/70-tarsel-vesk.rules.new4242-3".
  options.temporaryPath = [this](int attempt) {
    return ruleFile() + ".new" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
  };
  options.attempts = 8;
  options.mode = 0644;
  const platform::ReplaceResult result = platform::replaceFile(ruleFile(), text, options);
  if (!result.ok())
    return failure(result.error);
  // The other models are served; the refused names still make the call fail.
  if (!UdevRuleFile::refusedNames(names).empty())
    return static_cast<int>(HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  return kDone;
}

VeskAccessInstaller::Applied VeskAccessInstaller::applyRules() const {
  // The program is checked again at call time, so one that disappeared gives NoUdevadm rather than
  // Failed.
  if (m_paths.udevadm.empty() || ::access(m_paths.udevadm.c_str(), X_OK) != 0)
    return Applied::NoUdevadm;
  // Rules are reloaded before the trigger so that the nodes get the new file. Each run is bounded
  // by m_udevLimit.
  if (runProgram({m_paths.udevadm, "control", "--reload-rules"}, m_udevLimit) != 0)
    return Applied::Failed;
  if (runProgram({m_paths.udevadm, "trigger", "--action=change", "--subsystem-match=scsi_generic"},
                 m_udevLimit) != 0)
    return Applied::Failed;
  return Applied::Yes;
}

int VeskAccessInstaller::update(const std::vector<std::string>& names) const {
  // update never creates the file. A missing file gives 1, and any other access error its HRESULT.
  if (::access(ruleFile().c_str(), F_OK) != 0)
    return errno == ENOENT ? kNotInstalled : failure(errno);
  const int written = writeRules(names);
  // ERROR_INVALID_DATA still continues, because the file was written and must be applied.
  if (written < 0 && written != static_cast<int>(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)))
    return written;
  // Without udevadm there is no udev to ask; a camera picks the rule up when
  // it is connected again.
  if (applyRules() == Applied::Failed)
    return kUdevFailed;
  // Without udevadm this is still a success. The result is 0, or the invalid-data code when names
  // were refused.
  return written;
}

int VeskAccessInstaller::install(const std::vector<std::string>& names) const {
  const int written = writeRules(names);
  if (written < 0 && written != static_cast<int>(HRESULT_FROM_WIN32(ERROR_INVALID_DATA)))
    return written;
  const Applied applied = applyRules();
  if (applied == Applied::Failed)
    return kUdevFailed;
  // A udevadm failure takes precedence over refused names.
  if (written < 0)
    return written;
  return applied == Applied::Yes ? kApplied : kNotApplied;
}

int VeskAccessInstaller::uninstall() const {
  // A rule file that is already missing is no error, so uninstalling twice returns 0 both times.
  if (::unlink(ruleFile().c_str()) != 0 && errno != ENOENT)
    return failure(errno);
  // The udevadm outcome is ignored, and the result is 0 even when it failed.
  applyRules();
  return kDone;
}

std::vector<std::string> VeskAccessInstaller::supportedNames() {
  return vesk::SupportedCameraList::supportedNames();
}

} // namespace tarsel::veskinst

/*
 * Runs the quiet refresh and unregister through CVeskInstCalls, turning each result into an exit
 * code and the text the dialog would show. Both run their work inside Guarded, so an exception
 * becomes kExitUnexpected with an error report instead of leaving the noexcept caller.
 */
#include "drvconfig/QuietRefresh.h"

#include "drvconfig/ConfigExitCodes.h"
#include "drvconfig/ConfigTexts.h"
#include "drvconfig/VeskInstCalls.h"
#include "platform/Win32Error.h"
#include "veskinst/BrantelVeskInst.h"

#include <functional>

namespace tarsel::drvconfig {

namespace {

int FailureExit(int code, unsigned textId, std::string& report) {
  report = ConfigErrorText(textId, code).toStdString();
  const bool missing = code == static_cast<int>(HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)) ||
                       code == static_cast<int>(HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND));
  // kUdevFailed is tested before the missing-library codes, so it keeps its own exit code; the
  // report is set the same way in every case.
  if (code == veskinst::kUdevFailed)
    return kExitUdevFailed;
  return missing ? kExitNoLibrary : kExitFailed;
}

int Guarded(std::string& report, const std::function<int()>& work) noexcept {
  try {
    return work();
  } catch (...) {
    // Building the text can itself throw; then the report is left empty rather than letting the
    // exception escape noexcept.
    try {
      report = ConfigErrorText(IDS_CANNOT_UPDATE, static_cast<int>(E_UNEXPECTED)).toStdString();
    } catch (...) {
      report.clear();
    }
    return kExitUnexpected;
  }
}

} // namespace

int RunQuietRefresh(CVeskInstCalls& calls, std::string& report) {
  return Guarded(report, [&] {
    bool reconnectNeeded = false;
    const int result = calls.RefreshCameras(reconnectNeeded);
    // Tested before the failure check, so the left-out models get their own code and report
    // whatever the value of kModelsLeftOut.
    if (result == CVeskInstCalls::kModelsLeftOut) {
      report = ModelsLeftOutText(calls.RefusedModels()).toStdString();
      return kExitModelsLeftOut;
    }
    if (result < 0)
      return FailureExit(result, IDS_CANNOT_UPDATE, report);
    report = ConfigText(IDS_CAMERAS_REFRESHED).toStdString();
    if (!reconnectNeeded)
      return kExitDone;
    report += "\n\n" + ConfigText(IDS_RECONNECT_CAMERAS).toStdString();
    return kExitReconnect;
  });
}

int RunQuietUnregister(CVeskInstCalls& calls, std::string& report) {
  return Guarded(report, [&] {
    const int result = calls.UnregisterBrantelVesk(1);
    if (result < 0)
      return FailureExit(result, IDS_CANNOT_UNREGISTER, report);
    report = ConfigText(IDS_UNREGISTERED).toStdString();
    return kExitDone;
  });
}

} // namespace tarsel::drvconfig

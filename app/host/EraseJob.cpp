/*
 * Runs the erase queued after a picture's save. It connects the camera inside a CameraState scope
 * and asks it to erase the kept card picture. Any outcome but kKeptPictureErased becomes one
 * error-log line, and no status event is posted.
 */
#include "app/host/EraseJob.h"

#include "app/host/CameraState.h"
#include "app/host/PictureJob.h"
#include "env/ErrorReport.h"
#include "env/FormatStdString.h"

#include <string>

namespace tarsel::host {

namespace {

// Never throws, so building the log text cannot fail. A null name or a throwing camera gives an
// empty string.
std::string CameraNameOf(ICameraHiLevel& camera) {
  try {
    const char* name = camera.GetCameraName();
    return name ? name : "";
  } catch (...) {
    return {};
  }
}

} // namespace

// The erase after a save. Whatever happens, the picture is saved: a picture
// that is not found or not erased only stays on the card, which the log
// records.
void EraseSavedPicture(HostCore& core, CameraJob& job) {
  ICameraHiLevel& camera = *core.camera;
  HRESULT result = 0;
  {
    // The braces end the CameraState before anything is logged, so the camera's state is restored
    // first.
    CameraState state(camera);
    try {
      state.Connect();
      result = camera.EraseKeptPicture(job.erase);
    } catch (...) {
      // CodeOf gives the take error's own code, or E_UNEXPECTED for any other throw; either falls
      // through to the generic message below.
      result = CodeOf(std::current_exception());
    }
  }
  if (result == ICameraHiLevel::kKeptPictureErased)
    return;
  const std::string where = "The saved picture \"" + ErrorLogText(job.erase.fileName) + "\" of camera \"" +
                            ErrorLogText(CameraNameOf(camera)) + "\"";
  if (result == ICameraHiLevel::kKeptPictureNotFound) {
    WriteErrorInfo((where + " is no longer on the card; nothing was erased.").c_str());
    return;
  }
  if (result == ICameraHiLevel::kKeptPictureNotUnique) {
    WriteErrorInfo((where +
                    " cannot be told from another picture on the card (more than one matches its name, "
                    "size and date, or the card holds too many to search); nothing was erased.")
                       .c_str());
    return;
  }
  // Any other code, including one from a failed Connect, is logged with its message and its hex
  // value.
  const _brantel_take_error error(result);
  std::string text;
  FormatStdString(text, "%s could not be erased; it stays on the card. Error: %s(0x%02x)", where.c_str(),
                  ErrorLogText(error.ErrorMessage()).c_str(), static_cast<unsigned>(result));
  WriteErrorInfo(text.c_str());
}

} // namespace tarsel::host

#include "app/host/PictureJob.h"

#include "env/ErrorReport.h"
#include "platform/Win32Error.h"

#include <new>

namespace tarsel::host {

CRefPtr<IPictureFromCamera> NewPicture() {
  CRefPtr<IPictureFromCamera> picture;
  try {
    picture.Assign(new CPictureFromCamera);
  } catch (const std::bad_alloc&) {
    ThrowError(ERROR_NOT_ENOUGH_MEMORY);
  }
  return picture;
}

HRESULT CodeOf(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const _brantel_take_error& error) {
    return error.Error();
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The user's "Leave picture in camera" in the job's option word.
bool LeavesInCamera(const CameraJob& job) {
  return job.command && (job.command->GetOption() & ICameraHiLevel::kLeaveInCamera) != 0;
}

// The transfer of a take: with keepForSave the picture stays on the card
// and the answer says where, else the flags decide as the user chose.
CardPicture TransferTaken(ICameraHiLevel& camera, IPictureFromCamera& picture, std::uint32_t flags,
                          bool keepForSave) {
  ThrowIfFailed(camera.TransferPicture(&picture, keepForSave ? flags | ICameraHiLevel::kKeepOnCard : flags));
  return keepForSave ? camera.GetKeptPicture() : CardPicture{};
}

} // namespace tarsel::host

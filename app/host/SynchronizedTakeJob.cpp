#include "app/host/SynchronizedTakeJob.h"

#include "app/core/StringIds.h"
#include "app/host/CameraState.h"
#include "app/host/PictureJob.h"

namespace tarsel::host {

using core::ids::IDS_DOWNLOADING_PICTURE;
using core::ids::IDS_TAKING_PICTURE;

// Returns true when the worker was asked to stop during the wait; the job
// then posts nothing and its ticket reports the camera as failed.
bool SynchronizedTake(HostCore& core, CameraJob& job, std::stop_token stop) {
  ICameraHiLevel& camera = *core.camera;
  CSyncTakeTicket& ticket = job.ticket;
  CRefPtr<IPictureFromCamera> picture;
  CardPicture card;
  std::exception_ptr failure;
  {
    CameraState state(camera);
    try {
      try {
        picture = NewPicture();
        state.PausePreview();
        core.PostOrThrow(StatusMessage, IDS_TAKING_PICTURE);
        const std::uint32_t value = job.command ? job.command->GetOption() : 0;
        state.Connect();
        ThrowIfFailed(camera.PrepareCapture(value));
      } catch (...) {
        // A camera that failed is at the barrier too, so the others fire.
        ticket.Arrive();
        throw;
      }
      switch (ticket.Wait(stop)) {
      case CSyncTakeTicket::WaitResult::Interrupted:
        return true;
      case CSyncTakeTicket::WaitResult::TimedOut:
        ThrowError(E_FAIL);
      case CSyncTakeTicket::WaitResult::Released:
        break;
      }
      ThrowIfFailed(camera.FirePreparedCapture());
      core.PostOrThrow(StatusMessage, IDS_DOWNLOADING_PICTURE);
      const std::uint32_t value = job.command ? job.command->GetOption() : 0;
      card = TransferTaken(camera, *picture, value, job.keepForSave || core.stopping);
      core.Arrived(*picture, card, LeavesInCamera(job));
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    const HRESULT code = CodeOf(failure);
    ticket.SetOutcome(code);
    core.Post(StatusSynchronizedFailed, code, {}, std::move(ticket));
    return false;
  }
  core.Post(StatusSynchronizedPicture, 0, std::move(picture), std::move(ticket), std::move(card),
            LeavesInCamera(job));
  return false;
}

} // namespace tarsel::host

// What the picture jobs of a camera host share: a fresh picture, the code
// of a failure, the run of one picture job, and the transfer of a take.
// Used on the host's worker thread.
#pragma once

#include "app/host/CameraJob.h"
#include "app/host/CameraState.h"
#include "app/host/HostCore.h"
#include "app/pictures/PictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <cstdint>
#include <exception>

namespace tarsel::host {

CRefPtr<IPictureFromCamera> NewPicture();
HRESULT CodeOf(std::exception_ptr failure);

// Runs one picture job on a fresh picture: the camera state is restored
// before anything is posted; a failure posts its code, success the picture
// with the place on the card that the work answers.
template <class Work>
void RunPictureJob(HostCore& core, std::int32_t doneStatus, bool leftInCamera, Work&& work) {
  CRefPtr<IPictureFromCamera> picture;
  CardPicture card;
  std::exception_ptr failure;
  {
    CameraState state(*core.camera);
    try {
      picture = NewPicture();
      card = work(state, *picture);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  if (failure) {
    core.Post(StatusJobFailed, CodeOf(failure));
    return;
  }
  core.Post(doneStatus, 0, std::move(picture), {}, std::move(card), leftInCamera);
}

// The user's "Leave picture in camera" in the job's option word.
bool LeavesInCamera(const CameraJob& job);

// The transfer of a take: with keepForSave the picture stays on the card
// and the answer says where, else the flags decide as the user chose.
CardPicture TransferTaken(ICameraHiLevel& camera, IPictureFromCamera& picture, std::uint32_t flags,
                          bool keepForSave);

} // namespace tarsel::host

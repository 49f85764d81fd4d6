/*
 * Runs a camera host's take and download jobs through RunPictureJob, each as a step that gets the
 * camera's state guard and a new picture and returns where the picture stays on the card.
 * TakePictureForCall takes and transfers a picture directly, throws on the first failed camera
 * call, and returns the picture only when both calls succeed.
 */
#include "app/host/TakeJobs.h"

#include "app/core/StringIds.h"
#include "app/host/PictureJob.h"

namespace tarsel::host {

using core::ids::IDS_DOWNLOADING_PICTURE;
using core::ids::IDS_TAKING_PICTURE;

void TakePicture(HostCore& core, CameraJob& job) {
  ICameraHiLevel& camera = *core.camera;
  RunPictureJob(core, StatusPictureTaken, LeavesInCamera(job),
                [&](CameraState& state, IPictureFromCamera& picture) {
                  core.PostOrThrow(StatusMessage, IDS_TAKING_PICTURE);
                  state.PausePreview();
                  state.Connect();
                  std::uint32_t value = 0;
                  if (job.command) {
                    value = job.command->GetOption();
                    // GetCommand's two outputs are thrown away; only its true result decides
                    // whether the picture carries the command, as the host test checks with
                    // command (1, 250).
                    std::int32_t first = 0;
                    std::int32_t second = 0;
                    if (job.command->GetCommand(&first, &second))
                      picture.SetExtraCommand(job.command.get());
                  }
                  ThrowIfFailed(camera.Capture(value, false));
                  core.PostOrThrow(StatusMessage, IDS_DOWNLOADING_PICTURE);
                  // The picture is kept on the card when the job asks for that for its save, or
                  // when the host is stopping.
                  CardPicture card = TransferTaken(camera, picture, value, job.keepForSave || core.stopping);
                  core.Arrived(picture, card, LeavesInCamera(job));
                  return card;
                });
}

void DownloadPicture(HostCore& core, CameraJob& job) {
  ICameraHiLevel& camera = *core.camera;
  // A download keeps no card place, so the step returns an empty CardPicture and passes false for
  // leaving the picture in the camera.
  RunPictureJob(core, StatusJobEnded, false, [&](CameraState& state, IPictureFromCamera& picture) {
    state.Connect();
    core.PostOrThrow(StatusMessage, IDS_DOWNLOADING_PICTURE);
    ThrowIfFailed(camera.DownloadPicture(&picture, job.index));
    return CardPicture{};
  });
}

CRefPtr<IPictureFromCamera> TakePictureForCall(ICameraHiLevel& camera) {
  CRefPtr<IPictureFromCamera> picture = NewPicture();
  // Declared after the picture, so the guard's destructor runs on return or on a throw from either
  // camera call, before the caller sees the picture.
  CameraState state(camera);
  state.PausePreview();
  state.Connect();
  ThrowIfFailed(camera.Capture(0, false));
  ThrowIfFailed(camera.TransferPicture(picture.get(), 0));
  return picture;
}

} // namespace tarsel::host

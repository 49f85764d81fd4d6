// One job of a camera host's queue, as the host queued it: its type (the
// host's Job* numbers) and what that type needs. Used by the host and its
// worker under the host's lock until the worker takes it.
#pragma once

#include "app/core/ICameraHiLevel.h"
#include "app/host/ConnectedCameraHost.h"
#include "app/host/SyncTakeTicket.h"
#include "app/pictures/CamExtraCommand.h"

#include <cstdint>
#include <memory>

namespace tarsel::host {

struct CameraJob {
  std::int32_t type = 0;
  std::unique_ptr<CCamExtraCommand> command;
  std::int32_t index = -1;
  CSyncTakeTicket ticket;
  CameraCall call;
  bool keepForSave = false;
  CardPicture erase;
};

} // namespace tarsel::host

/*
 * One process-wide atomic flag: exchange lets only the first of concurrent reports announce a
 * loss, until NoteCameraInUse clears it.
 */
#include "app/cameras/canon/CanonDeviceLoss.h"

#include "app/host/CameraLossNotice.h"

#include <atomic>

namespace tarsel::canon {
namespace {

std::atomic<bool>& announced() {
  static std::atomic<bool> flag{false};
  return flag;
}

} // namespace

void NoteCameraGone() {
  if (!announced().exchange(true))
    tarsel::host::AnnounceCameraLoss();
}

void NoteCameraInUse() {
  announced() = false;
}

} // namespace tarsel::canon

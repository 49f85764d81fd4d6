/*
 * Adapts a CanonCD_Wr camera to the exposure-bracketing interface. Each operation forwards to the
 * camera's own property call, converts between the SDK's unsigned codes and the interface's signed
 * ones, and turns a failed result into a thrown error. SetExposure and GetListedValues hold the
 * camera's re-entrant lock across several calls, so the values they read and write belong to one
 * state of the camera. Value lists are read through the SDK's enumerations into plain vectors.
 */
#include "app/cameras/canon/CanonExposureAccess.h"

#include "app/cameras/canon/CanonCDWr.h"
#include "app/cameras/canon/CanonError.h"
#include "app/cameras/canon/CanonValueEnum.h"
#include "env/BrantelTakeError.h"

#include <cstring>

namespace {

// Collects the 16-bit values an enumeration yields until Next returns non-zero (end and error
// alike), widened to int32; an enumeration that ends at once gives an empty vector.
template <class Enumeration> std::vector<std::int32_t> listed(std::uint32_t source) {
  std::vector<std::int32_t> values;
  Enumeration list(source);
  std::uint16_t value = 0;
  while (list.Next(&value) == 0)
    values.push_back(value);
  return values;
}

} // namespace

std::recursive_mutex& CCanonExposureAccess::CallMutex() {
  return m_camera.CallMutex();
}

void CCanonExposureAccess::GetExposure(std::int32_t* programMode, std::int32_t* aperture,
                                       std::int32_t* exposureTime) {
  // The out-pointers are optional: all three values are always read, and only the non-null ones
  // are filled.
  std::uint32_t mode = 0;
  std::uint32_t av = 0;
  std::uint32_t tv = 0;
  ThrowIfFailed(m_camera.GetExposure(&mode, &av, &tv));
  if (programMode)
    *programMode = static_cast<std::int32_t>(mode);
  if (aperture)
    *aperture = static_cast<std::int32_t>(av);
  if (exposureTime)
    *exposureTime = static_cast<std::int32_t>(tv);
}

void CCanonExposureAccess::SetExposure(std::int32_t programMode, std::int32_t aperture,
                                       std::int32_t exposureTime) {
  const tarsel::canon::CameraCallLock lock(CallMutex());
  // The camera sets only what the program mode lets it set: a change of
  // another value is refused as the camera would refuse it, not dropped.
  std::int32_t current[3] = {};
  // GetExposure takes the same re-entrant lock again, so the check and the write see one state.
  // Example: in a mode where aperture is not settable with current aperture 5, a request of 5
  // passes, while a request of 6 throws the refused error before anything is sent.
  GetExposure(&current[0], &current[1], &current[2]);
  const auto mode = static_cast<std::uint32_t>(programMode);
  if ((aperture != current[1] && !m_camera.IsApertureSettable(mode)) ||
      (exposureTime != current[2] && !m_camera.IsExposureTimeSettable(mode)))
    ThrowCanonError(tarsel::cdsdk::kErrOperationRefused);
  ThrowIfFailed(m_camera.SetExposure(static_cast<std::uint32_t>(programMode),
                                     static_cast<std::uint32_t>(aperture),
                                     static_cast<std::uint32_t>(exposureTime)));
}

std::int32_t CCanonExposureAccess::GetExposureBias() {
  std::uint32_t bias = 0;
  ThrowIfFailed(m_camera.GetPropExpoBias(&bias));
  return static_cast<std::int32_t>(bias);
}

void CCanonExposureAccess::SetExposureBias(std::int32_t bias) {
  ThrowIfFailed(m_camera.SetPropExpoBias(static_cast<std::uint32_t>(bias)));
}

const tarsel::core::CapabilityValue* CCanonExposureAccess::GetValueTable(const char* name) {
  return m_camera.GetValueTable(name);
}

bool CCanonExposureAccess::OffersCapability(int capability) {
  return m_camera.HasCapability(capability);
}

std::optional<std::vector<std::int32_t>> CCanonExposureAccess::GetListedValues(const char* name) {
  const tarsel::canon::CameraCallLock lock(CallMutex());
  const std::uint32_t source = m_camera.Source().GetHandle();
  // A camera without an open source (handle 0), or a null name, gives no list rather than an
  // error.
  if (source == 0 || !name)
    return std::nullopt;
  try {
    if (std::strcmp(name, "ExposureBias") == 0)
      return listed<CCanonExposureBiasEnum>(source);
    if (std::strcmp(name, "ExposureTime") == 0)
      return listed<CCanonExposureTimeEnum>(source);
    if (std::strcmp(name, "Aperture") == 0)
      return listed<CCanonApertureEnum>(source);
  } catch (const _brantel_take_error&) {
    // A camera that cannot list its values is left to refuse what it does not take.
  }
  // Names other than the three, or an enumeration that fails, give no list.
  return std::nullopt;
}

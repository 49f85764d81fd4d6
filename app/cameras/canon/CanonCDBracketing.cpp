#include "app/cameras/canon/CanonCDBracketing.h"

#include "app/cameras/canon/CanonCapabilityDefaults.h"

#include <algorithm>

CCanonCD_Bracketing::CCanonCD_Bracketing(ICanonExposureCamera* camera)
    : CExposureBracketing(camera->CallMutex()), m_camera(camera) {}

CCanonCD_Bracketing::Exposure CCanonCD_Bracketing::GetExposure() {
  Exposure exposure{};
  m_camera->GetExposure(&exposure.programMode, &exposure.aperture, &exposure.exposureTime);
  return exposure;
}

void CCanonCD_Bracketing::SetExposure(const Exposure& exposure) {
  m_camera->SetExposure(exposure.programMode, exposure.aperture, exposure.exposureTime);
}

void CCanonCD_Bracketing::SetSteppedValue(std::int32_t programMode, std::int32_t kind, std::int32_t value) {
  // The series holds the camera's lock: no other call comes between the read and the send.
  Exposure exposure = GetExposure();
  exposure.programMode = programMode;
  (kind == kVaryExposureTime ? exposure.exposureTime : exposure.aperture) = value;
  SetExposure(exposure);
}

std::int32_t CCanonCD_Bracketing::GetExposureBias() {
  return m_camera->GetExposureBias();
}

void CCanonCD_Bracketing::SetExposureBias(std::int32_t bias) {
  m_camera->SetExposureBias(bias);
}

const tarsel::core::CapabilityValue* CCanonCD_Bracketing::GetValueTable(const char* name) {
  const tarsel::core::CapabilityValue* table = m_camera->GetValueTable(name);
  if (!table)
    return nullptr;
  const auto listed = m_camera->GetListedValues(name);
  if (!listed)
    return table;
  // In the table's order, whatever order the camera lists them in.
  m_listed.clear();
  for (const auto* row = table; row->label; ++row)
    if (std::find(listed->begin(), listed->end(), row->id) != listed->end())
      m_listed.push_back(*row);
  m_listed.push_back({0, nullptr});
  return m_listed.data();
}

bool CCanonCD_Bracketing::IsManualMode(std::int32_t programMode) {
  // Without biases to step, every mode steps the exposure time or aperture.
  return !m_camera->OffersCapability(tarsel::canon::kExposureBias) || programMode == kManualMode;
}

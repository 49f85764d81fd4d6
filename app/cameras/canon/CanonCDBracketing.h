// The Canon camera's exposure-bracketing series: the shared series over the
// camera's operations. It steps the exposure bias, unless the camera offers
// no exposure biases or the program mode is manual (4): then it steps the
// exposure time or the aperture. The steps are the rows of the camera's
// capability table (its model file's, else the family's defaults) that the
// camera lists at the series' start, as a camera refuses a value it does
// not list; a camera that gives no list steps through the table itself.
// A step or the restore sends only the value stepped: the other one is sent
// as the camera has it then, since in Tv (Av) the camera sets the aperture
// (exposure time) itself and may have moved it since the series' start.
// The camera owns it; its lock is the camera's. Connecting is not needed:
// the camera stays in remote-release mode while it is in use.
#pragma once

#include "app/cameras/canon/CanonExposureCamera.h"
#include "app/core/ExposureBracketing.h"

#include <vector>

class CCanonCD_Bracketing : public CExposureBracketing {
public:
  explicit CCanonCD_Bracketing(ICanonExposureCamera* camera);

protected:
  void Connect() override {}
  void DisConnect() override {}
  Exposure GetExposure() override;
  void SetExposure(const Exposure& exposure) override;
  void SetSteppedValue(std::int32_t programMode, std::int32_t kind, std::int32_t value) override;
  std::int32_t GetExposureBias() override;
  void SetExposureBias(std::int32_t bias) override;
  const tarsel::core::CapabilityValue* GetValueTable(const char* name) override;
  bool IsManualMode(std::int32_t programMode) override;

private:
  static constexpr std::int32_t kManualMode = 4;
  ICanonExposureCamera* m_camera;
  // The rows the camera listed, ended by a null label; valid while the
  // capability table is (the series copies them at once).
  std::vector<tarsel::core::CapabilityValue> m_listed;
};

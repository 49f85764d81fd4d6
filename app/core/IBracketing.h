// An exposure-bracketing series of one camera; the camera object owns it.
#pragma once

#include "TarselCore_export.h"

#include <string>

class TARSELCORE_EXPORT IBracketing {
public:
  virtual ~IBracketing() = default;

  // The step count is above 0.
  virtual bool IsEnabled() = 0;
  // Sets the camera to the next value; false after the last step.
  virtual bool NextStep() = 0;
  // Puts the camera's value back.
  virtual void EndSeries() = 0;
  virtual int GetCurrentStep() = 0;
  virtual int GetStepCount() = 0;
  // When a take of the series failed because the camera refused the step's
  // value: which setting and value, as one sentence for the user; empty
  // otherwise.
  virtual std::string GetStepRefusal() { return {}; }
};

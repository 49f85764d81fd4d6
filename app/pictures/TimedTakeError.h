// An error record stamped with the time it was made (UTC) and the camera and
// target it concerns, as the time-lapse error list collects and shows it,
// and the text getters of that list's columns: date and time, source (the
// facility's name), description, code.
// Plain value type; each thread uses its own copies.
#pragma once

#include "TarselPictures_export.h"
#include "env/BrantelTakeError.h"
#include "env/TarselFileTime.h"

#include <string>

class TARSELPICTURES_EXPORT CTimedTakeError : public _brantel_take_error {
public:
  explicit CTimedTakeError(long code, const char* text = nullptr);
  CTimedTakeError(const CTimedTakeError& other);
  CTimedTakeError& operator=(const CTimedTakeError& other);
  ~CTimedTakeError() override;

  // Local date and time of the failure; empty when it cannot be formatted.
  void GetTimeText(std::string& text) const;
  const TarselFileTime& Time() const { return m_time; }
  // Where the failure arose: the camera's name and the save's target
  // (folder or server); empty where unknown.
  void SetPlace(std::string camera, std::string target);
  const std::string& Camera() const { return m_camera; }
  const std::string& Target() const { return m_target; }

private:
  TarselFileTime m_time;
  std::string m_camera;
  std::string m_target;
};

// The name of the error's facility.
TARSELPICTURES_EXPORT void GetErrorSourceText(const _brantel_take_error& error, std::string& text);
// The error's message text.
TARSELPICTURES_EXPORT void GetExceptionText(const _brantel_take_error& error, std::string& text);
// "0x%X" of the error's code.
TARSELPICTURES_EXPORT void GetErrorCodeText(const _brantel_take_error& error, std::string& text);

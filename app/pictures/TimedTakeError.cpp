/*
 * Builds the time-stamped error record on top of the base error and fills the error list's column
 * texts. Copying and assignment carry over the original time stamp, camera and target rather than
 * taking new ones. Each text getter writes into the caller's string, through a fixed 260-byte
 * buffer where the source call needs one.
 */
#include "app/pictures/TimedTakeError.h"

#include "env/FormatStdString.h"

#include <utility>

namespace {
constexpr unsigned long kTextSize = 260;
} // namespace

CTimedTakeError::CTimedTakeError(long code, const char* text)
    : _brantel_take_error(static_cast<HRESULT>(code), text), m_time(false) {}

CTimedTakeError::CTimedTakeError(const CTimedTakeError& other)
    : _brantel_take_error(other), m_time(other.m_time), m_camera(other.m_camera), m_target(other.m_target) {}

CTimedTakeError& CTimedTakeError::operator=(const CTimedTakeError& other) {
  // Self-assignment returns early, so the base and the strings are never assigned from themselves.
  if (this == &other)
    return *this;
  _brantel_take_error::operator=(other);
  m_time = other.m_time;
  m_camera = other.m_camera;
  m_target = other.m_target;
  return *this;
}

void CTimedTakeError::SetPlace(std::string camera, std::string target) {
  m_camera = std::move(camera);
  m_target = std::move(target);
}

CTimedTakeError::~CTimedTakeError() = default;

void CTimedTakeError::GetTimeText(std::string& text) const {
  char buffer[kTextSize] = {};
  unsigned long length = sizeof buffer;
  // A nonzero result from GetString means there is no text, and the string is emptied rather than
  // left with its old contents.
  if (m_time.GetString(buffer, length, true) != 0) {
    text.clear();
    return;
  }
  text = buffer;
}

void GetErrorSourceText(const _brantel_take_error& error, std::string& text) {
  // The buffer is one byte longer than the length passed, so its zeroed last byte stays a
  // terminator even when the message fills the whole length.
  char buffer[kTextSize + 1] = {};
  unsigned long length = kTextSize;
  error.FacilityMessage(buffer, length);
  text = buffer;
}

void GetExceptionText(const _brantel_take_error& error, std::string& text) {
  text = error.ErrorMessage();
}

void GetErrorCodeText(const _brantel_take_error& error, std::string& text) {
  FormatStdString(text, "0x%X", static_cast<unsigned>(error.Error()));
}

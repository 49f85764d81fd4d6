/*
 * Runs an exposure bracketing series. Init reads the kind of series and its picture count from the
 * user settings; PrepareSeries connects, saves the current exposure and, through FindStart, copies
 * the value table for bias, exposure time or aperture and picks the row the series starts at. The
 * step counter that NextStep advances picks the row ApplyCurrentStep sends, and EndSeries disables
 * the series and puts back the saved values. Every public method takes the recursive lock, which
 * lets EndSeries call RestoreSettings under the lock it already holds.
 */
#include "app/core/ExposureBracketing.h"

#include "env/BrantelTakeError.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/ITarselSettings.h"
#include "hostapi/RefPtr.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <limits>

using Guard = std::lock_guard<std::recursive_mutex>;

bool CExposureBracketing::IsEnabled() {
  const Guard guard(m_lock);
  return m_stepCount > 0;
}

bool CExposureBracketing::NextStep() {
  const Guard guard(m_lock);
  // The step is advanced before the checks: with a count of 3, steps 1 and 2 return true and step
  // 3 returns false; it also returns false once the row would run past the table.
  if (++m_currentStep >= m_stepCount)
    return false;
  return m_startPosition + m_currentStep < static_cast<std::int32_t>(m_rows.size());
}

void CExposureBracketing::EndSeries() {
  const Guard guard(m_lock);
  // Disabled first: a failed restore must not leave a series that later
  // single takes would apply.
  Disable();
  RestoreSettings();
}

int CExposureBracketing::GetCurrentStep() {
  const Guard guard(m_lock);
  return m_currentStep;
}

int CExposureBracketing::GetStepCount() {
  const Guard guard(m_lock);
  return m_stepCount;
}

std::string CExposureBracketing::GetStepRefusal() {
  const Guard guard(m_lock);
  return m_refusal;
}

void CExposureBracketing::Disable() {
  // A start position of -1 means no row was chosen; with a count of 0 ApplyCurrentStep applies
  // nothing.
  m_currentStep = 0;
  m_stepCount = 0;
  m_startPosition = -1;
}

HRESULT CExposureBracketing::Init(ITarselSettings* settings) {
  const Guard guard(m_lock);
  Disable();
  m_kind = -1;
  m_hasTable = false;
  m_rows.clear();
  m_refusal.clear();
  if (!settings)
    ThrowIfFailed(E_POINTER);
  ITarselConfigSettings* raw = nullptr;
  // The pointer is attached before the result is checked so the reference is released even when
  // opening failed.
  const LONG opened = settings->GetUserSettings(&raw, true);
  CRefPtr<ITarselConfigSettings> user;
  user.Attach(raw);
  ThrowIfFailed(opened);
  if (!user.get())
    ThrowIfFailed(E_POINTER);
  const DWORD kind = user->GetBracketingParam();
  const DWORD count = user->GetBracketingNumPics();
  constexpr DWORD kLargest = std::numeric_limits<std::int32_t>::max();
  // DWORD values above INT32_MAX do not wrap: the kind becomes -1, which matches no kind, and the
  // count is clamped to INT32_MAX.
  m_kind = kind > kLargest ? -1 : static_cast<std::int32_t>(kind);
  m_stepCount = static_cast<std::int32_t>(std::min(count, kLargest));
  return 0;
}

bool CExposureBracketing::IsFirstStep() {
  const Guard guard(m_lock);
  return m_currentStep == 0;
}

HRESULT CExposureBracketing::PrepareSeries() {
  const Guard guard(m_lock);
  // On a failed read the connection is closed anyway, an error from closing it is dropped, and the
  // read's error propagates.
  Connect();
  try {
    ReadStartValues();
  } catch (...) {
    try {
      DisConnect();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  DisConnect();
  return 0;
}

void CExposureBracketing::ReadStartValues() {
  m_startPosition = -1;
  m_hasTable = false;
  m_rows.clear();
  m_saved = GetExposure();
  // Outside manual mode the series varies the exposure bias; in manual mode it varies exposure
  // time or aperture, as m_kind says.
  m_manual = IsManualMode(m_saved.programMode);
  if (!m_manual) {
    m_savedBias = GetExposureBias();
    FindStart("ExposureBias", m_savedBias, 0);
  } else if (m_kind == kVaryExposureTime) {
    // The first exposure-time row is never used.
    FindStart("ExposureTime", m_saved.exposureTime, 1);
  } else if (m_kind == kVaryAperture) {
    FindStart("Aperture", m_saved.aperture, 0);
  } else {
    // Nothing to vary: no series rather than a take that fails.
    Disable();
  }
}

void CExposureBracketing::FindStart(const char* table, std::int32_t current, std::int32_t lowest) {
  const tarsel::core::CapabilityValue* rows = GetValueTable(table);
  // A missing table leaves m_rows empty, and ApplyCurrentStep then returns kNoValueTable.
  m_hasTable = rows != nullptr;
  for (const auto* row = rows; row && row->label; ++row)
    m_rows.push_back({row->id, row->label});
  const auto size = static_cast<std::int32_t>(m_rows.size());
  // A table may run downwards (a bias table from -3 to +3 whose ids fall
  // from 48 to 0): the walk then passes the rows whose id is not below the
  // current value, so the series is centred either way.
  const auto id = [&](std::int32_t at) { return m_rows[static_cast<std::size_t>(at)].id; };
  // The direction is read from the first usable and last rows, so it needs at least two usable
  // rows.
  const bool falling = size - lowest > 1 && id(size - 1) < id(lowest);
  const auto reached = [&](std::int32_t value) { return falling ? value >= current : value <= current; };
  std::int32_t position = lowest;
  // The walk stops at the first row past the current value. Rising ids 0..10 with current 5 stop
  // at position 6.
  while (position < size && reached(id(position)))
    ++position;
  // Backs up by half the count, rounded up: with 3 pictures, 6 - 2 gives a start of 4, so the
  // series sends ids 4, 5 and 6 around 5. The 64-bit sum avoids overflow at a count of INT32_MAX,
  // and the start never goes below `lowest`.
  m_startPosition =
      std::max(position - static_cast<std::int32_t>((std::int64_t{m_stepCount} + 1) / 2), lowest);
}

HRESULT CExposureBracketing::ApplyCurrentStep() {
  const Guard guard(m_lock);
  m_refusal.clear();
  if (m_stepCount <= 0)
    return 0; // a dropped series applies nothing
  // Checked before the table so a series without a start row reports the step as out of range.
  if (m_startPosition == -1 || m_currentStep >= m_stepCount)
    return kStepOutOfRange;
  if (!m_hasTable)
    return kNoValueTable;
  const std::int32_t index = m_startPosition + m_currentStep;
  if (index >= static_cast<std::int32_t>(m_rows.size()))
    return kStepOutOfRange;
  const Row& row = m_rows[static_cast<std::size_t>(index)];
  // Set before sending: a refused block may have changed part of the camera.
  m_changed = true;
  try {
    if (!m_manual)
      SetExposureBias(row.id);
    else
      SetSteppedValue(m_saved.programMode, m_kind, row.id);
  } catch (const _brantel_take_error& error) {
    // In manual mode, varying aperture, with label " 2.8" at step 1 of 3, this reads "The
    // bracketing step was refused: aperture 2.8 (picture 2 of 3).".
    m_refusal = "The bracketing step was refused: " + StepText(row.label) + " (picture " +
                std::to_string(m_currentStep + 1) + " of " + std::to_string(m_stepCount) + ").";
    // The same error number is rethrown with the readable text, which GetStepRefusal also returns
    // afterwards.
    throw _brantel_take_error(error.Error(), m_refusal.c_str());
  }
  return 0;
}

void CExposureBracketing::SetSteppedValue(std::int32_t programMode, std::int32_t kind, std::int32_t value) {
  // Starts from the saved exposure so every field but the one varied keeps its value from before
  // the series.
  Exposure exposure = m_saved;
  exposure.programMode = programMode;
  (kind == kVaryExposureTime ? exposure.exposureTime : exposure.aperture) = value;
  SetExposure(exposure);
}

std::string CExposureBracketing::StepText(const std::string& label) const {
  const char* setting = !m_manual                     ? "exposure bias"
                        : m_kind == kVaryExposureTime ? "exposure time"
                                                      : "aperture";
  // Labels are right-aligned in their tables (" 0.0", " 2.8").
  const std::size_t start = label.find_first_not_of(' ');
  // A label of blanks only is kept as it is.
  return std::string(setting) + " " + (start == std::string::npos ? label : label.substr(start));
}

HRESULT CExposureBracketing::RestoreSettings() {
  const Guard guard(m_lock);
  // Nothing to restore unless a step was sent since the last restore.
  if (!m_changed)
    return 0;
  if (m_manual)
    SetSteppedValue(m_saved.programMode, m_kind,
                    m_kind == kVaryExposureTime ? m_saved.exposureTime : m_saved.aperture);
  else
    SetExposureBias(m_savedBias);
  // Cleared only after the values were sent, so a restore that threw is tried again by the next
  // call.
  m_changed = false;
  return 0;
}

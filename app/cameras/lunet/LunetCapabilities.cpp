/*
 * Keeps one camera model's capability sets and ranges in fixed arrays indexed by the family's
 * enums. Load first calls Release, then builds each range from fixed or given defaults and each
 * set from the family's defaults, reading values from the model file when a path is given. Name
 * lookups go through LunetCapabilityTables, so an unknown name yields null, a sentinel range or no
 * action. Save writes everything back into a replaced file.
 */
#include "app/cameras/lunet/LunetCapabilities.h"

#include "app/cameras/common/FamilyDataFolder.h"
#include "app/cameras/common/ModelFile.h"
#include "env/BrantelTakeError.h"
#include "platform/Win32Error.h"

namespace tarsel::lunet {
namespace {

// The ranges' defaults when the file holds none.
constexpr std::int32_t kFocusMin = 1;
constexpr std::int32_t kFocusMax = 120;
constexpr std::int32_t kLcdBrightnessMin = 1;
constexpr std::int32_t kLcdBrightnessMax = 7;

} // namespace

std::string LunetModelFile(ITarselSettings* settings, std::string_view cameraType) {
  // An empty type would name the hidden file ".camd" that every camera
  // without a type shares.
  if (cameraType.empty())
    throw _brantel_take_error(static_cast<HRESULT>(ERROR_INVALID_NAME));
  // The file is named after the camera type inside the folder the settings give for the family;
  // errors from either call pass through to the caller.
  return tarsel::cameras::ModelFilePath(tarsel::cameras::FamilyDataFolder(settings), cameraType);
}

void CLunetCapabilities::Release() {
  for (auto& set : m_capabilitySets)
    set.reset();
  for (auto& range : m_ranges)
    range.reset();
  m_capabilitiesKnown = 0;
}

void CLunetCapabilities::Load(const std::string& file, const CRange& zoomDefault) {
  Release();
  // A null path makes each item below take its defaults without reading any file.
  const char* path = file.empty() ? nullptr : file.c_str();
  // Old-style range keys are moved before the range items below read their sections, so the items
  // find the moved values.
  if (path)
    tarsel::cameras::MoveOldRanges(file);
  m_ranges[kLunetFocusRange] = std::make_unique<CRangeItem>(path, "Focus", kFocusMin, kFocusMax);
  m_ranges[kLunetOpticalZoomRange] = std::make_unique<CRangeItem>(path, "OpticalZoom", zoomDefault);
  m_ranges[kLunetLcdBrightnessRange] =
      std::make_unique<CRangeItem>(path, "LcdBrightness", kLcdBrightnessMin, kLcdBrightnessMax);
  for (int index = 0; index < kLunetCapabilityCount; ++index) {
    const LunetCapabilityDefaults& defaults = LunetCapabilityDefault(index);
    m_capabilitySets[static_cast<std::size_t>(index)] =
        std::make_unique<CCapabilitySet>(path, defaults.setName, defaults.range, defaults.table);
  }
  // The flag stays 1 only when no loaded set reports IsEmpty; a single empty set out of the eleven
  // clears it.
  m_capabilitiesKnown = 1;
  for (const auto& set : m_capabilitySets)
    if (set && set->IsEmpty())
      m_capabilitiesKnown = 0;
}

CCapabilitySet* CLunetCapabilities::GetSet(const char* name) {
  const int index = LunetCapabilityIndex(name);
  return index < 0 ? nullptr : m_capabilitySets[static_cast<std::size_t>(index)].get();
}

const tarsel::core::CapabilityValue* CLunetCapabilities::GetCapabilityTable(const char* name) {
  CCapabilitySet* set = GetSet(name);
  return set ? set->GetValues() : nullptr;
}

void CLunetCapabilities::SetCapability(const char* name, CCapabilitySet& from, bool store,
                                       const std::string& file) {
  CCapabilitySet* set = GetSet(name);
  // Copying a set's table onto itself is skipped, and an unknown name or a store that was never
  // loaded does nothing.
  if (!set || set == &from)
    return;
  set->AssignTable(from.GetValues());
  if (store)
    set->SaveToIni(file.c_str());
}

CRange CLunetCapabilities::GetCapabilityRange(const char* name) {
  // An unknown name gives 0..0, which is distinct from the -1..-1 of a known set that has not been
  // loaded yet.
  if (LunetCapabilityIndex(name) < 0)
    return CRange(0, 0);
  const CCapabilitySet* set = GetSet(name);
  return set ? set->GetRange() : CRange(-1, -1);
}

CRange CLunetCapabilities::GetRange(const char* name) {
  const int index = LunetRangeIndex(name);
  if (index < 0 || !m_ranges[static_cast<std::size_t>(index)])
    return CRange(-1, -1);
  return m_ranges[static_cast<std::size_t>(index)]->GetRange();
}

void CLunetCapabilities::SetRange(const char* name, const CRange& range, bool store,
                                  const std::string& file) {
  const int index = LunetRangeIndex(name);
  if (index < 0)
    return;
  auto& item = m_ranges[static_cast<std::size_t>(index)];
  // A range missing before Load is made with no file and -1..-1, under its model-file name, so a
  // later SaveToIni writes the right section.
  if (!item)
    item = std::make_unique<CRangeItem>(nullptr, LunetRangeName(index), -1, -1);
  *item = range;
  if (store)
    item->SaveToIni(file.c_str());
}

CRangeD CLunetCapabilities::GetOpticalZoomRange() {
  const auto& item = m_ranges[kLunetOpticalZoomRange];
  if (!item)
    return CRangeD(-1, -1, 0.0, 0.0);
  // Positions are tenths of the zoom factor, so a range of 10..30 gives factors 1.0..3.0.
  return CRangeD(item->Min, item->Max, item->Min / 10.0, item->Max / 10.0);
}

void CLunetCapabilities::SetOpticalZoomRange(const CRange& range) {
  // This changes only the store in memory; nothing reaches the file until Save.
  SetRange("OpticalZoom", range, false, {});
}

void CLunetCapabilities::Save(const std::string& file) {
  // ReplaceModelFile hands the callback the path to write. The callback writes ranges first, then
  // sets, each in enum order, and skips items that were never made.
  tarsel::cameras::ReplaceModelFile(file, [this](const std::string& target) {
    for (const auto& range : m_ranges)
      if (range)
        range->SaveToIni(target.c_str());
    for (const auto& set : m_capabilitySets)
      if (set)
        set->SaveToIni(target.c_str());
  });
}

} // namespace tarsel::lunet

/*
 * Builds and serves a Canon camera's capability cache. Load clears the cache and reads the model
 * file once into a snapshot, builds every capability set, the resolution set and the optical zoom
 * range from that one snapshot, and then records whether the result is complete. Set and Find hand
 * out the sets by index or by look-up name. AddSdkResolution turns one SDK size record into an
 * entry of a resolution set.
 */
#include "app/cameras/canon/CanonCapabilities.h"

#include "env/BrantelTakeError.h"
#include "platform/PrivateProfile.h"
#include "platform/Win32Error.h"

#include <new>

using tarsel::canon::CanonCapabilityDefaults;

namespace {

// An allocation failure while the file is read becomes _brantel_take_error with the out-of-memory
// code, so callers of Load see one error type.
tarsel::platform::ProfileSnapshot readModelFile(const std::string& file) {
  try {
    return tarsel::platform::ProfileSnapshot(file.c_str());
  } catch (const std::bad_alloc&) {
    throw _brantel_take_error(ERROR_NOT_ENOUGH_MEMORY);
  }
}

} // namespace

void CCanonCapabilities::Clear() {
  for (auto& set : m_sets)
    set.reset();
  m_resolutions.reset();
  m_opticalZoom.reset();
  m_complete = false;
}

void CCanonCapabilities::Load(const std::string& file) {
  Clear();
  // One read of the file for every set: a file the capability test replaces
  // meanwhile gives all its sets as they were, or all as they are now.
  const tarsel::platform::ProfileSnapshot snapshot = readModelFile(file);
  const auto& defaults = CanonCapabilityDefaults();
  for (std::size_t i = 0; i < m_sets.size(); ++i) {
    try {
      m_sets[i] =
          std::make_unique<CCapabilitySet>(snapshot, defaults[i].section, CRange(-1, -1), defaults[i].table);
    } catch (const std::bad_alloc&) {
      // A set that cannot be allocated stays null instead of failing the whole load, and Set
      // returns null for it.
      m_sets[i].reset();
    }
  }
  try {
    m_resolutions = std::make_unique<CCanonResolutionSet>(snapshot, kResolutionName, nullptr);
    m_opticalZoom = std::make_unique<CRangeItemD>(snapshot, kOpticalZoomName);
  } catch (const std::bad_alloc&) {
    throw _brantel_take_error(ERROR_NOT_ENOUGH_MEMORY);
  }
  // Complete needs at least one resolution, a zoom range that is present, and no existing set that
  // is empty; a null set does not count against it.
  m_complete =
      m_resolutions->GetCount() > 0 && !m_opticalZoom->IsMissing() &&
      std::none_of(m_sets.begin(), m_sets.end(), [](const auto& set) { return set && set->IsEmpty(); });
}

CCapabilitySet* CCanonCapabilities::Set(int capability) const {
  // Any index outside 0 to count-1, negative ones included, gives null rather than throwing.
  if (capability < 0 || capability >= static_cast<int>(m_sets.size()))
    return nullptr;
  return m_sets[static_cast<std::size_t>(capability)].get();
}

CCapabilitySet* CCanonCapabilities::Find(const char* lookupName) const {
  return Set(tarsel::canon::CanonCapabilityIndex(lookupName));
}

std::string AddSdkResolution(CCanonResolutionSet& set, const tarsel::cdsdk::ResolutionRecord& record,
                             std::uint16_t quality) {
  const CCanonResolutionSet::SizeRecord size{record.sizeCode, record.width, record.height};
  return set.AddResolution(size, tarsel::canon::CanonQualityTable(), quality);
}

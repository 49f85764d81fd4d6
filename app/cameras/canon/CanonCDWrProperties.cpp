// The Canon camera's own property operations: identity, clock, card and
// counts, zoom, flash, focus, resolution, white balance and exposure.
#include "app/cameras/canon/CanonCDWr.h"

#include "app/cameras/canon/CanonCall.h"
#include "app/cameras/canon/CanonCameraClock.h"
#include "app/cameras/canon/CanonDeviceProps.h"
#include "app/cameras/canon/CanonLimits.h"
#include "app/cameras/canon/CanonResultGuard.h"
#include "app/cameras/canon/CanonVolumeEnum.h"
#include "app/core/RangeItem.h"
#include "env/BrantelTakeError.h"
#include "platform/Bytes.h"
#include "platform/Win32Error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace tarsel::canon;
namespace cd = tarsel::cdsdk;

namespace {

// Reads or writes under the camera's lock; the result guard's code.
template <class Body> HRESULT locked(std::recursive_mutex& mutex, Body&& body) {
  // The lock is a local of the lambda, so it is released as the body returns or throws, and
  // whatever the body throws meets the guard only after that.
  return GuardResult([&] {
    const CameraCallLock lock(mutex);
    body();
  });
}

// Writes only through a non-null pointer. Getters call it once before locking, so a failure leaves
// zero (or the given value, such as -1) in the out-parameter, and again with the real result.
template <class T> void clear(T* out, T value = T{}) {
  if (out)
    *out = value;
}

// Where the zoom is and its highest overall and optical positions.
struct ZoomLimits {
  // The top position overall; positions above highestOptical are the digital steps.
  std::uint32_t highest = 0;
  std::uint32_t highestOptical = 0;
  std::uint32_t position = 0;
};

// Limits are read first, then the current position, so the digital-zoom methods compare all three
// from one pair of calls.
ZoomLimits readZoom(std::uint32_t source) {
  ZoomLimits zoom;
  CallChecked<cd::kEntryZoomLimits>(source, &zoom.highest, &zoom.highestOptical);
  CallChecked<cd::kEntryZoomPosition>(source, &zoom.position);
  return zoom;
}

// The buffer is a zeroed 32-bit word and size tells the SDK how many bytes it is given, so 1- and
// 2-byte parameters fill only part of it; callers mask the result to that width.
std::uint32_t readParameter(std::uint32_t source, std::uint32_t parameter, std::uint32_t size) {
  std::uint32_t value = 0;
  CallChecked<cd::kEntryReleaseControlRead>(source, parameter, &size, static_cast<void*>(&value));
  return value;
}

void writeParameter(std::uint32_t source, std::uint32_t parameter, std::uint32_t size, std::uint32_t value) {
  CallChecked<cd::kEntryReleaseControlWrite>(source, parameter, size, static_cast<const void*>(&value));
}

double zoomFactor(std::uint32_t source) {
  const auto focal = static_cast<std::uint16_t>(readParameter(source, cd::kParamFocalLengthCurrent, 2));
  const auto base = static_cast<std::uint16_t>(readParameter(source, cd::kParamFocalLengthBase, 2));
  return base ? static_cast<double>(focal) / base : 0.0;
}

} // namespace

// 0 stands for no source when none is attached.
std::uint32_t CanonCD_Wr::SourceHandle() const {
  return m_source ? m_source->GetHandle() : 0;
}

// The flags are asked of the camera once and cached; GetAFLock reads only this cache and never
// triggers the query.
std::uint32_t CanonCD_Wr::DeviceFlags() {
  if (!m_deviceFlagsKnown) {
    CCanonDeviceProps props(SourceHandle());
    m_deviceFlags = props.GetDeviceFlags();
    m_deviceFlagsKnown = true;
  }
  return m_deviceFlags;
}

// A capability counts only when its set exists and is not marked unsupported. Setters return
// success without touching the camera when this is false.
bool CanonCD_Wr::HasCapability(int capability) {
  const CCapabilitySet* set = m_capabilities.Set(capability);
  return set && !set->IsUnsupported();
}

const char* CanonCD_Wr::GetCameraLabel() {
  return m_cameraLabel.c_str();
}

// A null text is written to the camera as given, while the two names are built from an empty
// owner.
HRESULT CanonCD_Wr::SetPropCameraID(const char* text) {
  return locked(m_lock, [&] {
    CCanonDeviceProps props(SourceHandle());
    props.SetOwnerText(text);
    // The names the camera is shown and recognised by, as discovery makes them.
    const std::string owner = text ? text : "";
    m_cameraName = CameraName(owner, m_modelName);
    m_displayName = DisplayName(owner, m_modelName);
  });
}

HRESULT CanonCD_Wr::GetPropCameraTime(FILETIME* out) {
  clear(out);
  return locked(m_lock, [&] {
    CCanonDeviceProps props(SourceHandle());
    const FILETIME time = CameraClockToFileTime(props.GetCameraTime());
    if (out)
      *out = time;
  });
}

HRESULT CanonCD_Wr::SetPropCameraTime(FILETIME time) {
  return locked(m_lock, [&] {
    CCanonDeviceProps props(SourceHandle());
    props.SetCameraTime(FileTimeToCameraClock(time));
  });
}

// Next returns 0 while a volume remains; the scan stops at the first volume whose capacity is
// non-zero, so false means none has any.
HRESULT CanonCD_Wr::HasMedia(bool* out) {
  clear(out);
  return locked(m_lock, [&] {
    CCanonVolumeEnum volumes(SourceHandle());
    std::uint32_t volume = 0;
    bool media = false;
    while (!media && volumes.Next(&volume) == 0) {
      cd::VolumeRecord record{};
      volumes.GetVolumeInfo(volume, &record);
      media = record.capacity != 0;
    }
    clear(out, media);
  });
}

HRESULT CanonCD_Wr::GetPropPicCountAlias(std::uint32_t* out) {
  return GetPropPicCount(out);
}

// Counts items of every volume, each through its own enumerator.
HRESULT CanonCD_Wr::GetPropPicCount(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    CCanonVolumeEnum volumes(SourceHandle());
    std::uint32_t volume = 0;
    std::uint32_t count = 0;
    while (volumes.Next(&volume) == 0)
      count += CCanonItemEnum(volume).GetCount();
    clear(out, count);
  });
}

HRESULT CanonCD_Wr::GetRemainCount(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    std::uint32_t count = 0;
    CallChecked<cd::kEntryRemainingShots>(SourceHandle(), &count, 0u);
    clear(out, count);
  });
}

// Example: one volume reporting the largest 64-bit value and another reporting 5 gives the largest
// value, not 4.
HRESULT CanonCD_Wr::GetMemoryFree(std::uint64_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    CCanonVolumeEnum volumes(SourceHandle());
    std::uint32_t volume = 0;
    std::uint64_t space = 0;
    while (volumes.Next(&volume) == 0) {
      cd::VolumeRecord record{};
      volumes.GetVolumeInfo(volume, &record);
      // The sizes are the camera's word: the sum stops at the largest number, never wraps.
      space = tarsel::bytes::checkedAdd(space, std::uint64_t{record.freeSpace})
                  .value_or(std::numeric_limits<std::uint64_t>::max());
    }
    clear(out, space);
  });
}

// Reads only the cached detection result. A null out returns success; without a detected zoom
// range the answer is (-1, -1, 0.0, 0.0).
HRESULT CanonCD_Wr::GetOpticalZoomRange(CRangeD* out) {
  return GuardResult([&] {
    if (!out)
      return;
    if (const CRangeItemD* range = m_capabilities.OpticalZoom())
      out->Assign(*range);
    else
      out->Assign(CRangeD(-1, -1, 0.0, 0.0));
  });
}

// Factor and position come from separate reads, so either can be asked for alone.
HRESULT CanonCD_Wr::GetPropOpticalZoom(std::int32_t* position, double* factor) {
  clear(position);
  clear(factor);
  return locked(m_lock, [&] {
    if (factor)
      *factor = zoomFactor(SourceHandle());
    if (position) {
      std::uint32_t current = 0;
      CallChecked<cd::kEntryZoomPosition>(SourceHandle(), &current);
      *position = static_cast<std::int32_t>(current);
    }
  });
}

// The camera is moved only when its position differs, and the position is read again afterwards,
// so actual reports where the camera stopped, not what was asked. A negative request becomes a
// large unsigned position.
HRESULT CanonCD_Wr::SetPropOpticalZoom(std::int32_t position, std::int32_t* actual, double* factor) {
  clear(actual);
  clear(factor);
  return locked(m_lock, [&] {
    const std::uint32_t source = SourceHandle();
    std::uint32_t current = 0;
    CallChecked<cd::kEntryZoomPosition>(source, &current);
    if (current != static_cast<std::uint32_t>(position)) {
      CallChecked<cd::kEntrySetZoomPosition>(source, static_cast<std::uint32_t>(position));
      CallChecked<cd::kEntryZoomPosition>(source, &current);
    }
    if (factor)
      *factor = zoomFactor(source);
    clear(actual, static_cast<std::int32_t>(current));
  });
}

// Example: highest optical 10, position 13 gives 3 steps; at position 10 or below the answer is
// -1. The difference is taken in 64 bits so a lower position cannot wrap.
HRESULT CanonCD_Wr::GetDigitalZoomSteps(std::int32_t* out) {
  clear(out, -1);
  return locked(m_lock, [&] {
    const ZoomLimits zoom = readZoom(SourceHandle());
    const std::int64_t steps = static_cast<std::int64_t>(zoom.position) - zoom.highestOptical;
    // The positions are the camera's word: a step past those the detection
    // believes counts as the last of them, never wrapping to a negative.
    clear(out,
          steps < 1 ? -1 : static_cast<std::int32_t>(std::min<std::int64_t>(steps, kMaxDigitalZoomSteps)));
  });
}

// Example: highest optical 10, step 3, highest 12: wanted is 13, clamped to 12. The sum is 64-bit
// so a large step cannot wrap. A negative step, or no digital zoom, changes nothing and still
// succeeds.
HRESULT CanonCD_Wr::SetDigitalZoomSteps(std::int32_t step) {
  return locked(m_lock, [&] {
    if (!HasCapability(kDigitalZoom) || step < 0)
      return;
    const ZoomLimits zoom = readZoom(SourceHandle());
    const std::uint64_t wanted =
        static_cast<std::uint64_t>(zoom.highestOptical) + static_cast<std::uint32_t>(step);
    const auto target = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, zoom.highest));
    if (target != zoom.position)
      CallChecked<cd::kEntrySetZoomPosition>(SourceHandle(), target);
  });
}

// Step 0 moves to the highest optical position. The mutex is recursive, so calling the public
// setter while holding it is allowed.
HRESULT CanonCD_Wr::LeaveDigitalZoom() {
  return locked(m_lock, [&] {
    if (!HasCapability(kDigitalZoom))
      return;
    const ZoomLimits zoom = readZoom(SourceHandle());
    if (zoom.position > zoom.highestOptical)
      ThrowIfFailed(SetDigitalZoomSteps(0));
  });
}

// The low 16 bits are cached in m_flashCode, which TransferItem puts into each picture's info.
HRESULT CanonCD_Wr::GetPropFlash(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    std::uint32_t mode = 0;
    std::uint32_t second = 0;
    CallChecked<cd::kEntryFlash>(SourceHandle(), &mode, &second, 0u);
    m_flashCode = mode & 0xFFFFu;
    clear(out, m_flashCode);
  });
}

// The cache keeps the mode as passed, unmasked.
HRESULT CanonCD_Wr::SetPropFlash(std::uint32_t mode) {
  return locked(m_lock, [&] {
    if (!HasCapability(kFlashMode))
      return;
    CallChecked<cd::kEntrySetFlash>(SourceHandle(), mode, cd::kFlashSetOption);
    m_flashCode = mode;
  });
}

HRESULT CanonCD_Wr::SetPropFlashOff() {
  return SetPropFlash(0);
}

// The camera is probed only when its flags allow it and nothing has been found yet: a lock that
// succeeds sets support to 8, the bit SetAFLock tests, and is switched off again. A failed probe
// leaves 0, so the next call probes again; detection sets 0 first to force a fresh probe.
HRESULT CanonCD_Wr::GetAFLockSupport(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    if ((DeviceFlags() & cd::kFlagAfLock) && m_afLockSupport == 0) {
      // The probe leaves the lock off; its results are not errors.
      if (CallEntry<cd::kEntryAfLock>(SourceHandle(), 1u) == 0) {
        m_afLockSupport = 8;
        CallEntry<cd::kEntryAfLock>(SourceHandle(), 0u);
      }
    }
    clear(out, m_afLockSupport);
  });
}

// The distance is a 16-bit word widened for the caller.
HRESULT CanonCD_Wr::GetPropAFDistance(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    std::uint16_t distance = 0;
    CallChecked<cd::kEntryAfDistance>(SourceHandle(), &distance, 0u);
    clear(out, static_cast<std::uint32_t>(distance));
  });
}

HRESULT CanonCD_Wr::SetPropAFDistance(std::uint32_t value) {
  return locked(m_lock, [&] {
    if (HasCapability(kAfDistance))
      CallChecked<cd::kEntrySetAfDistance>(SourceHandle(), value);
  });
}

// Calls the public GetAFLockSupport under the recursive lock. The camera is asked only when the
// wanted state differs, and the cached state changes only on success.
HRESULT CanonCD_Wr::SetAFLock(bool lock, bool* state) {
  clear(state);
  return locked(m_lock, [&] {
    if (!(DeviceFlags() & cd::kFlagAfLock))
      return;
    std::uint32_t modes = 0;
    ThrowIfFailed(GetAFLockSupport(&modes));
    // A refused lock is not an error: the state tells what holds.
    if ((modes & 8u) && m_afLockState != lock &&
        CallEntry<cd::kEntryAfLock>(SourceHandle(), static_cast<std::uint32_t>(lock)) == 0)
      m_afLockState = lock;
    clear(state, m_afLockState);
  });
}

// No camera call: false until DeviceFlags has run and found the flag, otherwise the state cached
// by SetAFLock.
HRESULT CanonCD_Wr::GetAFLock(bool* out) {
  clear(out);
  return GuardResult([&] {
    const CameraCallLock lock(m_lock);
    clear(out, m_deviceFlagsKnown && (m_deviceFlags & cd::kFlagAfLock) && m_afLockState);
  });
}

// Answers the index in the detected resolution set whose size and quality match the camera's low
// 16 bits; -1 stays when there is no set or no entry matches.
HRESULT CanonCD_Wr::GetPropResolution(std::int32_t* out) {
  clear(out, -1);
  return locked(m_lock, [&] {
    CCanonResolutionSet* set = m_capabilities.Resolutions();
    if (!set)
      return;
    std::uint32_t quality = cd::kImageFormatQualityPreset;
    std::uint32_t size = 0;
    CallChecked<cd::kEntryImageFormat>(SourceHandle(), &quality, &size, 0u);
    for (std::size_t i = 0; i < set->GetCount(); ++i) {
      const CCanonResolutionEntry* entry = set->GetEntry(i);
      if (entry->sizeCode == (size & 0xFFFFu) && entry->quality == (quality & 0xFFFFu)) {
        clear(out, static_cast<std::int32_t>(i));
        return;
      }
    }
  });
}

// With no set, a negative index or no entry for it, nothing is written and the call succeeds.
HRESULT CanonCD_Wr::SetPropResolution(std::int32_t index) {
  return locked(m_lock, [&] {
    CCanonResolutionSet* set = m_capabilities.Resolutions();
    const CCanonResolutionEntry* entry =
        set && index >= 0 ? set->GetEntry(static_cast<std::size_t>(index)) : nullptr;
    if (entry)
      CallChecked<cd::kEntrySetImageFormat>(SourceHandle(), entry->quality, entry->sizeCode, 0u);
  });
}

// The code is cached for the picture info that TransferItem builds.
HRESULT CanonCD_Wr::GetPropWhiteBalance(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    std::uint16_t code = 0;
    CallChecked<cd::kEntryWhiteBalance>(SourceHandle(), &code, 0u);
    m_whiteBalanceCode = code;
    clear(out, m_whiteBalanceCode);
  });
}

HRESULT CanonCD_Wr::SetPropWhiteBalance(std::uint32_t code) {
  return locked(m_lock, [&] {
    if (!HasCapability(kWhiteBalance))
      return;
    CallChecked<cd::kEntrySetWhiteBalance>(SourceHandle(), code);
    m_whiteBalanceCode = code;
  });
}

// Only the low 16 bits of the bias are reported.
HRESULT CanonCD_Wr::GetPropExpoBias(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    std::uint32_t bias = 0;
    CallChecked<cd::kEntryExposureBias>(SourceHandle(), &bias, 0u);
    clear(out, bias & 0xFFFFu);
  });
}

HRESULT CanonCD_Wr::SetPropExpoBias(std::uint32_t value) {
  return locked(m_lock, [&] {
    if (HasCapability(kExposureBias))
      CallChecked<cd::kEntrySetExposureBias>(SourceHandle(), value);
  });
}

// Metering is a 1-byte parameter, masked to its byte.
HRESULT CanonCD_Wr::GetPropMetering(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] { clear(out, readParameter(SourceHandle(), cd::kParamMetering, 1) & 0xFFu); });
}

HRESULT CanonCD_Wr::SetPropMetering(std::uint32_t value) {
  return locked(m_lock, [&] {
    if (HasCapability(kMeteringMode))
      writeParameter(SourceHandle(), cd::kParamMetering, 1, value & 0xFFu);
  });
}

// ISO is a 2-byte parameter; the masked code is cached for the picture info.
HRESULT CanonCD_Wr::GetPropIsoSpeed(std::uint32_t* out) {
  clear(out);
  return locked(m_lock, [&] {
    m_isoCode = readParameter(SourceHandle(), cd::kParamIso, 2) & 0xFFFFu;
    clear(out, m_isoCode);
  });
}

// The camera gets the low 16 bits, while the cache keeps the code as passed.
HRESULT CanonCD_Wr::SetPropIsoSpeed(std::uint32_t code) {
  return locked(m_lock, [&] {
    if (!HasCapability(kIsoSpeed))
      return;
    writeParameter(SourceHandle(), cd::kParamIso, 2, code & 0xFFFFu);
    m_isoCode = code;
  });
}

// All three reads finish before any out-parameter is written, so a failed read leaves all three at
// zero.
HRESULT CanonCD_Wr::GetExposure(std::uint32_t* program, std::uint32_t* aperture,
                                std::uint32_t* exposureTime) {
  clear(program);
  clear(aperture);
  clear(exposureTime);
  return locked(m_lock, [&] {
    const std::uint32_t source = SourceHandle();
    std::uint32_t mode = 0;
    std::uint16_t av = 0;
    std::uint16_t tv = 0;
    CallChecked<cd::kEntryProgramMode>(source, &mode, 0u);
    CallChecked<cd::kEntryAperture>(source, &av, 0u);
    CallChecked<cd::kEntryExposureTime>(source, &tv, 0u);
    clear(program, mode & 0xFFFFu);
    clear(aperture, static_cast<std::uint32_t>(av));
    clear(exposureTime, static_cast<std::uint32_t>(tv));
  });
}

// Aperture and exposure time are chosen by the requested program, whether or not the program
// itself could be set.
HRESULT CanonCD_Wr::SetExposure(std::uint32_t program, std::uint32_t aperture, std::uint32_t exposureTime) {
  return locked(m_lock, [&] {
    const std::uint32_t source = SourceHandle();
    if (HasCapability(kProgramMode))
      CallChecked<cd::kEntrySetProgramMode>(source, program);
    if (IsApertureSettable(program))
      CallChecked<cd::kEntrySetAperture>(source, static_cast<std::uint16_t>(aperture));
    if (IsExposureTimeSettable(program))
      CallChecked<cd::kEntrySetExposureTime>(source, static_cast<std::uint16_t>(exposureTime));
  });
}

// Aperture is written only for programs 3 and 4.
bool CanonCD_Wr::IsApertureSettable(std::uint32_t program) {
  return HasCapability(kAperture) && (program == 3 || program == 4);
}

// Exposure time is written only for programs 2 and 4.
bool CanonCD_Wr::IsExposureTimeSettable(std::uint32_t program) {
  return HasCapability(kExposureTime) && (program == 2 || program == 4);
}

// Program 4 is the one program for which the bias counts as not settable.
bool CanonCD_Wr::IsExpoBiasSettable(std::uint32_t program) {
  return HasCapability(kExposureBias) && program != 4;
}

// A fixed extension; no camera call.
const char* CanonCD_Wr::GetRawFileExtension() {
  return ".CRW";
}

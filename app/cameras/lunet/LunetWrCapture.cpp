/*
 * Capture, the monitor, battery and status readings, and moving stored pictures off the camera.
 * Each operation runs its work inside LunetResult, which turns a thrown error into the returned
 * code (kLunetOtherError where it is passed in). Work that takes several control calls holds a
 * CLunetConnection, so the nested count keeps one connection open for all of them. Work that
 * selects a picture also holds CLunetLock, so a preview frame cannot select its own picture in
 * between. TransferPicture sets m_keptPicture and GetKeptPicture reads it, both under the lock.
 */
#include "app/cameras/common/KeptPictureSearch.h"
#include "app/cameras/lunet/LunetCall.h"
#include "app/cameras/lunet/LunetWr.h"
#include "app/core/ITarselCallback.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/IPictureInfo.h"

#include <charconv>
#include <string>

using tarsel::lunet::CLunetConnection;
using tarsel::lunet::CLunetLock;
using tarsel::lunet::LunetCall;
using tarsel::lunet::LunetResult;

namespace {

// "%#3.1lf" in the C locale.
std::string ZoomText(double factor) {
  char buffer[64];
  // Fixed notation with one decimal, so a factor of 2.0 gives "2.0"; std::to_chars ignores the
  // locale, so the separator is always '.'.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, factor, std::chars_format::fixed, 1);
  std::string text(buffer, end.ptr);
  if (text.size() < 3)
    text.insert(0, 3 - text.size(), ' ');
  return text;
}

} // namespace

// m_lcdMode and m_lcdModeSent change only after the control has taken the mode; a refusal throws
// out of LunetCall before either store. The lock keeps the two stores together against other
// threads.
HRESULT CLunetWr::SetLcdMode(std::int32_t mode) {
  return LunetResult(
      [this, mode] {
        const CLunetLock lock(this);
        LunetCall(this, "m_Lunet.SetLcdMode(nLcdMode)",
                  [mode](CLunet& control) { control.SetLcdMode(mode); });
        m_lcdMode = mode;
        m_lcdModeSent = true;
      },
      kLunetOtherError);
}

// The requested mode is not used: the monitor is always switched to kMonitorOn.
HRESULT CLunetWr::LcdOn(std::int32_t) {
  return SetLcdMode(kMonitorOn);
}

HRESULT CLunetWr::LcdOff() {
  return SetLcdMode(kMonitorOff);
}

HRESULT CLunetWr::GetBatteryStatus(std::int32_t* level) {
  if (!level)
    return E_POINTER;
  return LunetResult(
      [this, level] {
        std::int32_t battery = 0;
        // The battery level is the fifth output of GetCameraPropVB; the other four readings are
        // discarded. *level is written only when the call succeeded.
        LunetCall(this, "GetBatteryStatus", [&battery](CLunet& control) {
          std::int32_t resolution = 0, flash = 0, count = 0, remaining = 0;
          control.GetCameraPropVB(&resolution, &flash, &count, &remaining, &battery);
        });
        *level = battery;
      },
      kLunetOtherError);
}

HRESULT CLunetWr::ReportStatus(_ITarselCallback* callback) {
  if (!callback)
    return E_POINTER;
  // A single connection covers the focus, zoom and monitor readings. The text is sent only when
  // every reading succeeded.
  const HRESULT result = LunetResult([this, callback] {
    // One connection for the three readings.
    const CLunetConnection connection(this);
    std::string focus;
    // Focus mode 1 shows "A", 2 shows "M", and 4 shows the focus position; any other mode leaves
    // "F=" empty. For example, mode 4 at position 350 with zoom 2.0 and the monitor on gives
    // "F=350 Z=2.0 LCD=On".
    switch (GetPropFocusMode()) {
    case 1:
      focus = "A";
      break;
    case 2:
      focus = "M";
      break;
    case 4:
      focus = std::to_string(GetPropFocusPosition());
      break;
    default:
      break;
    }
    double factor = 0.0;
    GetPropOpticalZoom(&factor);
    // The LCD part comes from the remembered m_lcdMode, not from a camera reading.
    const std::string text = "F=" + focus + " Z=" + ZoomText(factor) + " LCD=" + (IsLcdOn() ? "On" : "Off");
    callback->SetStatusText(text.c_str());
  });
  // On failure the sink shows "Error". Anything the sink throws is swallowed, so the camera's
  // error code is what is returned.
  if (result != 0) {
    try {
      callback->SetStatusText("Error");
    } catch (...) {
    }
  }
  return result;
}

HRESULT CLunetWr::Capture(std::uint32_t, bool) {
  return LunetResult([this] {
    const CLunetConnection connection(this);
    // The control cannot read these settings back, so they are sent again before every capture,
    // then the bracketing step, all on one connection.
    ApplyRememberedSettings();
    ApplyBracketingStep();
    LunetCall(this, "m_Lunet.Capture()", [](CLunet& control) { control.Capture(); });
  });
}

HRESULT CLunetWr::PrepareCapture(std::uint32_t) {
  return LunetResult([this] {
    const CLunetConnection connection(this);
    ApplyRememberedSettings();
  });
}

// No connection of its own and no settings: PrepareCapture has already sent them.
HRESULT CLunetWr::FirePreparedCapture() {
  return LunetResult([this] { LunetCall(this, "RawCapture", [](CLunet& control) { control.Capture(); }); },
                     kLunetOtherError);
}

HRESULT CLunetWr::TransferPicture(IPictureFromCamera* picture, std::uint32_t flags) {
  if (!picture)
    return E_POINTER;
  return LunetResult([this, picture, flags] {
    // The lock for the whole transfer: no preview frame may select its own
    // picture between the selection and the download.
    const CLunetLock lock(this);
    const CLunetConnection connection(this);
    // Cleared first, so a transfer that fails leaves no kept picture.
    m_keptPicture = {};
    const std::int32_t count = GetPropPicCount();
    // Picture 0 is the preview slot: erasing after it would lose the last
    // stored picture.
    if (count < 1)
      throw _brantel_take_error(kNoPicture, "The camera holds no picture to transfer.");
    // The newest stored picture is the one numbered count.
    SetPropCurrentPicture(count);
    // The camera file name is read only when a flag needs it.
    const std::string cardName =
        (flags & (kKeepOnCard | kNameAfterCameraFile)) ? GetPropFileName() : std::string();
    if (flags & kNameAfterCameraFile)
      picture->SetFileName(cardName.c_str());
    const std::vector<std::uint8_t> tag = ReadPicTag();
    const std::int32_t size = GetPropPicSize();
    if (size <= 0)
      throw _brantel_take_error(kNoPicture, "The camera reports the picture as empty.");
    const std::vector<std::uint8_t> bytes = ReadPicture(size, "m_Lunet.GetPicture(nPictureSize, buff)");
    const std::unique_ptr<IPictureInfo> info = MakePictureInfo(tag, size);
    picture->SetImage(bytes.data(), static_cast<DWORD>(bytes.size()), GetRawFileExtension(), info.get());
    // A kept picture records its number, name, size and tag date so that EraseKeptPicture can find
    // it again later.
    if (!(flags & kKeepOnCard))
      EraseLast();
    else
      m_keptPicture = {count, cardName, size, tarsel::cameras::TagRecordDate(tag.data(), tag.size())};
  });
}

CardPicture CLunetWr::GetKeptPicture() {
  const CLunetLock lock(this);
  return m_keptPicture;
}

HRESULT CLunetWr::EraseKeptPicture(const CardPicture& picture) {
  return LunetResult([&]() -> HRESULT {
    // One lock and connection for the search and the erase: a preview frame
    // in between would select its own picture.
    const CLunetLock lock(this);
    const CLunetConnection connection(this);
    // The search reaches the camera only through these operations, all run under the lock and
    // connection held here.
    tarsel::cameras::StoredPictures stored{[this] { return GetPropPicCount(); },
                                           [this](std::int32_t index) { SetPropCurrentPicture(index); },
                                           [this] { return GetPropFileName(); },
                                           [this] { return std::int64_t{GetPropPicSize()}; },
                                           [this] {
                                             const std::vector<std::uint8_t> tag = ReadPicTag();
                                             return tarsel::cameras::TagRecordDate(tag.data(), tag.size());
                                           },
                                           [this] { ErasePicture(); }};
    return tarsel::cameras::EraseKeptPicture(picture, stored);
  });
}

HRESULT CLunetWr::DownloadPicture(IPictureFromCamera* picture, std::int32_t index) {
  if (!picture)
    return E_POINTER;
  return LunetResult([this, picture, index] {
    const CLunetLock lock(this);
    const CLunetConnection connection(this);
    // The index is selected as given. No picture information is attached, unlike in
    // TransferPicture.
    SetPropCurrentPicture(index);
    picture->SetFileName(GetPropFileName().c_str());
    const std::int32_t size = GetPropPicSize();
    if (size <= 0)
      throw _brantel_take_error(kNoPicture, "The camera reports the picture as empty.");
    const std::vector<std::uint8_t> bytes = ReadPicture(size, "m_Lunet.GetPicture(nPictureSize, buff)");
    picture->SetImage(bytes.data(), static_cast<DWORD>(bytes.size()), GetRawFileExtension(), nullptr);
  });
}

/*
 * Wraps the hosted ActiveX camera control. It creates the control's window and identifies the
 * camera, retrying while the camera is busy. Nested connections are counted so that only the first
 * opens and only the last closes the control's connection, and settings the control has accepted
 * are remembered and resent. A recursive mutex guards the counter and identity strings, and the
 * destructor shuts down properties, preview and monitor before the window is destroyed.
 */
#include "app/cameras/lunet/LunetWr.h"

#include "app/cameras/common/FamilyDataFolder.h"
#include "app/cameras/lunet/LunetCall.h"
#include "app/cameras/lunet/LunetExtraCameras.h"
#include "app/cameras/lunet/LunetModelTable.h"
#include "app/cameras/lunet/LunetSdkWrapper.h"
#include "app/cameras/lunet/LunetTrace.h"
#include "app/core/IBaseSDK_Wr.h"

#include <algorithm>
#include <cstring>
#include <thread>

using tarsel::lunet::CLunetConnection;
using tarsel::lunet::CLunetLock;
using tarsel::lunet::LunetCall;
using tarsel::lunet::LunetResult;

namespace {

// The control's answer to Connect when it finds no port: for the USB
// camera, that it is not plugged in.
constexpr std::uint32_t kControlFoundNoPort = 255;

// Keeps the low 16 bits of the control's code under the family's facility base, so 0x12345 becomes
// kLunetFacilityBase | 0x2345.
HRESULT LunetCode(std::uint32_t result) {
  return static_cast<HRESULT>(static_cast<std::uint32_t>(CLunetWr::kLunetFacilityBase) | (result & 0xFFFFu));
}

// The display name of a camera the model table does not know.
std::string ExtraCameraName() {
  // Any failure, for example the settings giving no folder, yields an empty name instead of
  // stopping identification.
  try {
    return tarsel::lunet::ExtraCameraName(
        tarsel::cameras::FamilyDataFolder(GetLunetSdkWrapper(nullptr)->GetSettings()));
  } catch (...) {
    return {};
  }
}

} // namespace

// Counts instances whose control window exists; InitCameraObject raises it once per instance, and
// the destructor lowers it.
std::atomic<int> CLunetWr::s_hostedCount{0};

CLunetWr::CLunetWr(std::chrono::milliseconds busyStartWait) : m_busyStartWait(busyStartWait) {
  CreatePropertyState();
}

CLunetWr::~CLunetWr() {
  // Only an instance that hosted a control has a camera to shut down.
  if (m_hosted) {
    --s_hostedCount;
    try {
      const CLunetConnection connection(this);
      CloseCaptureProperties();
      StopPreview();
      // Its window switched the monitor off as it closed: not again (each
      // switch is an action the camera is busy with).
      if (!m_lcdModeSent || m_lcdMode != kMonitorOff)
        LcdOff();
    } catch (...) {
      // When shutting down fails, one DisConnect is still tried, and its own failure is dropped
      // because a destructor must not throw.
      try {
        DisConnect();
      } catch (...) {
      }
    }
  }
  // These steps run whether or not a control was hosted, and the window goes last, after
  // everything that may still use it.
  m_preview.Stop();
  DestroyPropertyState();
  DestroyControl();
}

void CLunetWr::DestroyControl() noexcept {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_Lunet.DestroyWindow();
}

IBaseSDK_Wr* CLunetWr::GetSdk() {
  return GetLunetSdkWrapper(nullptr);
}

HRESULT CLunetWr::InitCameraObject(_ISdkCallback*, HWND window) {
  // Without a parent window nothing is created, and success is returned.
  if (!window)
    return 0;
  try {
    {
      const CLunetLock lock(this);
      // A second call on a hosted instance neither creates another window nor counts itself twice.
      if (!m_hosted) {
        if (!m_Lunet.Create(window, 1))
          throw _brantel_take_error(kControlNotCreated);
        m_hosted = true;
        ++s_hostedCount;
      }
    }
    // This call comes after the lock's scope ends; Identify takes the lock again for its own work.
    IdentifyWhenReady();
    return 0;
  } catch (const _brantel_take_error& error) {
    ReportError(error.Error(), "InitCameraObject", this);
    return error.Error();
  } catch (...) {
    ReportError(E_UNEXPECTED, "InitCameraObject", this);
    return kLunetOtherError;
  }
}

HRESULT CLunetWr::TakeOverFrom(ICameraHiLevel*) {
  // Identifies once, without the busy retries of IdentifyWhenReady.
  return LunetResult([this] { Identify(); });
}

void CLunetWr::IdentifyWhenReady() {
  // Long enough for the camera to finish an action, short enough that the
  // wait ends close to its bound.
  constexpr std::chrono::milliseconds kPause{200};
  // With a wait of 500 ms, tries come at about 0, 200 and 400 ms, then one more after a 100 ms
  // pause; if the camera is still busy then, the error is rethrown.
  const auto deadline = std::chrono::steady_clock::now() + m_busyStartWait;
  for (;;) {
    try {
      // Setting the port opens a connection too, which a busy camera refuses.
      LunetCall(this, "m_Lunet.SetPropPort(n)", [](CLunet& control) { control.SetPropPort(kUsbPort); });
      Identify();
      return;
    } catch (const _brantel_take_error& error) {
      const auto now = std::chrono::steady_clock::now();
      // Only the busy error is retried; any other error, or busy past the deadline, goes to the
      // caller.
      if (error.Error() != kCameraBusy || now >= deadline)
        throw;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kPause, deadline - now));
    }
  }
}

void CLunetWr::Identify() {
  const CLunetLock lock(this);
  const CLunetConnection connection(this);
  // These two sends also mark metering 2 and white balance 0 as remembered, so
  // ApplyRememberedSettings resends them later.
  SendRememberedSetting(kMetering, 2);
  SendRememberedSetting(kWhiteBalance, 0);
  m_cameraType =
      LunetCall(this, "GetPropCameraType", [](CLunet& control) { return control.GetPropCameraType(); });
  // A known type takes the camera's ID as its name and the table's model name. An unknown type
  // takes the extra cameras' name and uses the raw type as its model name.
  if (const tarsel::lunet::LunetModel* model = tarsel::lunet::FindLunetModel(m_cameraType)) {
    m_cameraName = GetPropCameraID();
    m_modelName = model->modelName;
  } else {
    m_cameraName = ExtraCameraName();
    m_modelName = m_cameraType;
  }
  LoadCameraDescription();
  NotifyCaptureProperties(0);
}

bool CLunetWr::IsSameCamera(ICameraHiLevel* other) {
  if (!other)
    return false;
  try {
    // Compares only the two objects' SDK names, so any two cameras of one family match; an
    // exception counts as no match.
    const char* mine = GetSdk()->GetSdkName();
    const char* theirs = other->GetSdk()->GetSdkName();
    return mine && theirs && std::strcmp(mine, theirs) == 0;
  } catch (...) {
    return false;
  }
}

std::int32_t CLunetWr::Connect() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  // A nested call only raises the count: with a count of 2 it returns 3 without touching the
  // control.
  if (m_connectCount > 0)
    return static_cast<std::int32_t>(++m_connectCount);
  std::uint32_t result = 0;
  try {
    result = static_cast<std::uint32_t>(m_Lunet.Connect());
  } catch (const CLunetDispatchError& error) {
    // A dispatch error carrying code 0 becomes 0xFFFF, so it can never read as success.
    result = error.Code() != 0 ? error.Code() : 0xFFFFu;
  }
  // Code 255 becomes kNotConnected, which FindsCamera treats as no camera; any other nonzero code
  // keeps the control's own code through LunetCode.
  if (result == kControlFoundNoPort)
    throw _brantel_take_error(kNotConnected, "Cannot connect to camera.");
  if (result != 0)
    throw _brantel_take_error(LunetCode(result), "Cannot connect to camera.");
  // The count is set only after a successful connect, so a failure leaves it at 0.
  m_connectCount = 1;
  return 1;
}

bool CLunetWr::FindsCamera() noexcept {
  try {
    {
      const CLunetLock lock(this);
      // Without a control nothing can be asked: the take-over tells.
      if (!m_Lunet.Create(nullptr, 1))
        return true;
      m_Lunet.SetPropPort(kUsbPort);
    }
    const CLunetConnection connection(this);
    return true;
  } catch (const _brantel_take_error& error) {
    // Only a definite not-connected answer means no camera; any other failure still counts as
    // found.
    return error.Error() != kNotConnected;
  } catch (...) {
    return true;
  }
}

bool CLunetWr::AnyCameraHosted() {
  return s_hostedCount.load() > 0;
}

std::int32_t CLunetWr::DisConnect() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_connectCount == 0)
    return 0;
  // Only the last DisConnect talks to the control. On failure the count is put back to 1, so the
  // connection stays counted as open and a later DisConnect tries again.
  if (--m_connectCount == 0) {
    std::uint32_t result = 0;
    try {
      result = static_cast<std::uint32_t>(m_Lunet.DisConnect());
    } catch (const CLunetDispatchError& error) {
      result = error.Code() != 0 ? error.Code() : 0xFFFFu;
    } catch (...) {
      result = 0xFFFFu;
    }
    if (result != 0) {
      m_connectCount = 1;
      ReportError(LunetCode(result), "DisConnect", this);
    }
  }
  return static_cast<std::int32_t>(m_connectCount);
}

std::uint32_t CLunetWr::GetConnectionCount() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_connectCount;
}

void CLunetWr::DropConnection() noexcept {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  try {
    m_Lunet.DisConnect();
  } catch (...) {
    // The connection counts as lost whatever the control answers.
  }
  // Unlike DisConnect, this drops the count to 0 at once, however deeply connections were nested.
  m_connectCount = 0;
}

void CLunetWr::ReportError(HRESULT code, const char* callText, ICameraHiLevel* camera) noexcept {
  tarsel::lunet::WriteLunetTrace(code, callText, camera);
}

// Any failure to ask the control counts as not ready.
bool CLunetWr::IsCameraReady() {
  try {
    // The control answers VARIANT_TRUE (-1) for a ready camera.
    return LunetCall(this, "IsCameraReady", [](CLunet& control) { return control.GetPropCameraReady(); }) !=
           0;
  } catch (...) {
    return false;
  }
}

bool CLunetWr::GetCapabilities(bool rebuild) {
  try {
    // Load errors are swallowed, and the known flag is read afterwards in either case.
    if (rebuild || CapabilitiesKnown() == 0)
      LoadCameraDescription();
  } catch (...) {
    // A profile that cannot be read leaves the capabilities unknown.
  }
  try {
    return CapabilitiesKnown() != 0;
  } catch (...) {
    return false;
  }
}

const char* CLunetWr::GetCameraName() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  // The pointer points into the member string, so it may be invalidated when Identify assigns the
  // name again.
  return m_cameraName.c_str();
}

const char* CLunetWr::GetCameraId() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_cameraType.c_str();
}

const char* CLunetWr::GetModelName() {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_modelName.c_str();
}

std::int32_t CLunetWr::GetRememberedSetting(RememberedSetting which) {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  // at throws std::out_of_range for an index past the array.
  return m_rememberedSettings.at(which).value;
}

bool CLunetWr::IsSettingRemembered(RememberedSetting which) {
  const std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_rememberedSettings.at(which).set;
}

void CLunetWr::SendRememberedSetting(RememberedSetting which, std::int32_t value) {
  static constexpr const char* kCallTexts[kSettingCount] = {
      "m_Lunet.SetPropExpoBias(nBias)", "m_Lunet.SetPropWhiteBalance(nBalance)",
      "m_Lunet.SetPropMetering(nMetering)", "m_Lunet.SetPropIsoSpeed(nSpeed)"};
  const CLunetLock lock(this);
  // The default branch sends the ISO speed.
  LunetCall(this, kCallTexts[which], [which, value](CLunet& control) {
    switch (which) {
    case kExpoBias:
      control.SetPropExpoBias(value);
      break;
    case kWhiteBalance:
      control.SetPropWhiteBalance(value);
      break;
    case kMetering:
      control.SetPropMetering(value);
      break;
    default:
      control.SetPropIsoSpeed(value);
      break;
    }
  });
  // Remembered only once the control took it: a refused value is not sent
  // again before every later capture.
  m_rememberedSettings.at(which) = {value, true};
}

void CLunetWr::ApplyRememberedSettings() {
  // Sends in index order, and only settings that were once accepted; each send takes the lock and
  // may throw, which ends the loop at the first refusal.
  for (std::size_t which = 0; which < kSettingCount; ++which) {
    const auto setting = static_cast<RememberedSetting>(which);
    if (IsSettingRemembered(setting))
      SendRememberedSetting(setting, GetRememberedSetting(setting));
  }
}

/*
 * Runs the Canon family's SDK side. A process-wide FamilySingleton holds one wrapper and is given
 * the SDK's load and finish steps; GetCanonCDSdkWrapper and ReleaseCanonCDSdkWrapper reach it.
 * Discovery counts the sources and reads each one's names and eligible flag through ReadSource.
 * When there are several, it picks one by the stored choice, the chooser hook or the selection
 * dialog. EnumerateCameras then makes a CanonCD_Wr for that source index. The choice is kept in
 * m_userChoice and in the family's settings key.
 */
#include "app/cameras/canon/CanonCDSdkWrapper.h"

#include "app/cameras/canon/CanonCDCameraSelection.h"
#include "app/cameras/canon/CanonCDSdkPageSelCameras.h"
#include "app/cameras/canon/CanonCDWr.h"
#include "app/cameras/canon/CanonDeviceProps.h"
#include "app/cameras/canon/CanonError.h"
#include "app/cameras/canon/CanonSdkLibrary.h"
#include "app/cameras/canon/CanonSource.h"
#include "app/cameras/canon/CanonSourceEnum.h"
#include "app/cameras/common/FamilySingleton.h"
#include "app/core/IConnectedCameras.h"
#include "env/BrantelTakeError.h"
#include "env/FacilityRegistry.h"
#include "hostapi/ICamSdkSettings.h"
#include "hostapi/ITarselSettings.h"
#include "hostapi/RefPtr.h"
#include "platform/Win32Error.h"

#include <cstring>
#include <new>

namespace {

using tarsel::canon::kCanonFacility;

// Room for the stored camera name, terminator included; the zeroed buffer and strnlen keep the
// read within it.
constexpr DWORD kChoiceNameSize = 260;

tarsel::cameras::FamilySingleton<CanonCDSDK_Wr>& family() {
  static tarsel::cameras::FamilySingleton<CanonCDSDK_Wr> instance([] { tarsel::canon::LoadCanonSdk(); },
                                                                  [] { tarsel::canon::FinishCanonSdk(); });
  return instance;
}

// Process-wide hook shared by every wrapper; while it is empty, ChooseAmongSeveral shows the
// selection dialog instead.
CanonCDSDK_Wr::CameraChooser& chooser() {
  static CanonCDSDK_Wr::CameraChooser instance;
  return instance;
}

// The family's settings key, or nothing without a kept settings object.
CRefPtr<ICamSdkSettings> familySettings(ITarselSettings* settings, const char* name, bool readOnly) {
  CRefPtr<ICamSdkSettings> opened;
  ICamSdkSettings* raw = nullptr;
  if (settings && settings->GetSdkSettings(name, &raw, readOnly) == 0)
    opened.Attach(raw);
  return opened;
}

} // namespace

// Builds a double-null-terminated list: each display name ends in '\0' and one more closes the
// list, so "A (M1)" and "(M2)" give "A (M1)\0(M2)\0\0"; no cameras give an empty string, not two
// nulls.
std::string CanonCameraList::NameList() const {
  std::string list;
  for (const CanonSourceInfo& camera : cameras) {
    list += camera.displayName;
    list += '\0';
  }
  if (!list.empty())
    list += '\0';
  return list;
}

void CanonCDSDK_Wr::SetCameraChooser(CameraChooser hook) {
  chooser() = std::move(hook);
}

CanonCDSDK_Wr::CanonCDSDK_Wr() : m_facility(kCanonFacility) {}

CanonCDSDK_Wr::~CanonCDSDK_Wr() = default;

// Callers see only _brantel_take_error: the SDK's own errors pass unchanged and anything else
// becomes kCanonUnexpected.
int CanonCDSDK_Wr::GetCameraCount() {
  // The table is all zero while the SDK is not started: nothing to ask.
  if (!tarsel::canon::IsCanonSdkStarted())
    return 0;
  try {
    CCanonSourceEnum sources;
    return static_cast<int>(sources.GetCount());
  } catch (const _brantel_take_error&) {
    throw;
  } catch (...) {
    throw _brantel_take_error(tarsel::canon::kCanonUnexpected);
  }
}

const char* CanonCDSDK_Wr::IsEnabled() {
  try {
    return GetCameraCount() != 0 ? "USE" : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Opens the source to read its name and device properties; eligibility is the kFlagEligible bit of
// the device flags, and props goes out of scope before the info is returned.
std::optional<CanonSourceInfo> CanonCDSDK_Wr::ReadSource(std::uint32_t index) {
  try {
    CCanonSource source(index);
    source.Open();
    CanonSourceInfo info;
    info.index = index;
    info.sourceName = source.GetSourceName();
    {
      CCanonDeviceProps props(source.GetHandle());
      info.eligible = (props.GetDeviceFlags() & tarsel::cdsdk::kFlagEligible) != 0;
      info.ownerText = props.GetOwnerText();
      info.displayName = CanonCD_Wr::DisplayName(info.ownerText, info.sourceName);
    }
    return info;
  } catch (...) {
    // A source that cannot be read is skipped; its holder closed it again.
    return std::nullopt;
  }
}

ICameraHiLevel* CanonCDSDK_Wr::MakeCamera(const CanonSourceInfo& source) {
  return new CanonCD_Wr(source);
}

// m_userChoice changes only when the stored use flag is set and a non-empty name is read;
// otherwise the earlier value stays.
void CanonCDSDK_Wr::ReadStoredChoice() {
  const CRefPtr<ICamSdkSettings> settings = familySettings(GetSettings(), GetSdkName(), true);
  if (!settings || !settings->GetBool(kUseChoiceValue, false))
    return;
  char name[kChoiceNameSize] = {};
  DWORD size = sizeof name;
  if (settings->GetString(kChoiceNameValue, name, &size) == 0 && name[0])
    m_userChoice.assign(name, strnlen(name, sizeof name));
}

// Returns a source index or -1. A remembered display name matching an eligible source wins without
// asking; otherwise the eligible cameras go to the chooser hook or the dialog.
int CanonCDSDK_Wr::ChooseAmongSeveral(int count) {
  ReadStoredChoice();
  int chosen = -1;
  if (!m_userChoice.empty()) {
    for (int i = 0; i < count; ++i) {
      const std::optional<CanonSourceInfo> info = ReadSource(static_cast<std::uint32_t>(i));
      // The last match wins.
      if (info && info->eligible && info->displayName == m_userChoice)
        chosen = i;
    }
  }
  if (chosen >= 0)
    return chosen;
  const CanonCameraList list = GetCameraNameList(nullptr, nullptr);
  if (list.cameras.empty())
    return -1;
  const int position = chooser() ? chooser()(this, list) : CCanonCD_CameraSelection::Choose(this, list);
  // A negative or too large answer picks nothing. Example: sources 0 (not eligible), 1 and 2 give
  // the list [1, 2], so position 1 makes the camera for source 2.
  if (position < 0 || position >= static_cast<int>(list.cameras.size()))
    return -1;
  // The chooser answers a position among the eligible cameras; the camera
  // is made for that camera's source index.
  return static_cast<int>(list.cameras[static_cast<std::size_t>(position)].index);
}

// Adds at most one camera and returns how many were added. A single source is taken without an
// eligibility check, and an unreadable source still gets a camera with only its index, its names
// empty.
int CanonCDSDK_Wr::EnumerateCameras(HWND, IConnectedCameras* list) {
  if (!list)
    return 0;
  ICameraHiLevel* camera = nullptr;
  try {
    const int count = GetCameraCount();
    if (count <= 0)
      return 0;
    const int chosen = count == 1 ? 0 : ChooseAmongSeveral(count);
    if (chosen < 0)
      return 0;
    const auto index = static_cast<std::uint32_t>(chosen);
    std::optional<CanonSourceInfo> info = ReadSource(index);
    if (!info) {
      info.emplace();
      info->index = index;
    }
    camera = MakeCamera(*info);
  } catch (...) {
    return 0;
  }
  try {
    // The list owns the camera from the call on, also when Add fails.
    list->Add(camera);
    return 1;
  } catch (...) {
    return 0;
  }
}

// Success with *page null means the SDK is not started; on a created page the caller holds one
// reference.
HRESULT CanonCDSDK_Wr::CreateSettingsPage(ISdkPropertyPage** page) {
  if (!page)
    return E_POINTER;
  *page = nullptr;
  // Only while the SDK is loaded: the page lists its cameras.
  if (!tarsel::canon::IsCanonSdkStarted())
    return S_OK;
  try {
    auto* created = new CCanonCD_SdkPageSelCameras(this);
    created->AddRef();
    *page = created;
    return S_OK;
  } catch (const _brantel_take_error& error) {
    return error.Error();
  } catch (const std::bad_alloc&) {
    return static_cast<HRESULT>(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    return E_UNEXPECTED;
  }
}

ITarselSettings* CanonCDSDK_Wr::GetSettings() {
  return family().Settings();
}

void CanonCDSDK_Wr::GetDiagnosticText(std::string* out, bool withHeader) {
  if (out)
    *out = withHeader ? "SDK: CanonCD\r\n" : "";
}

// m_userChoice takes the name even when use is false or the settings key cannot be opened; turning
// use off also clears the stored name.
void CanonCDSDK_Wr::SaveCameraOfUserChoice(const char* name, bool use) {
  m_userChoice = name ? name : "";
  const CRefPtr<ICamSdkSettings> settings = familySettings(GetSettings(), GetSdkName(), false);
  if (!settings)
    return;
  settings->SetString(kChoiceNameValue, use ? m_userChoice.c_str() : "");
  settings->SetBool(kUseChoiceValue, use);
}

// Lists only readable eligible sources. *chosenIndex becomes the source index of the last one
// matching m_userChoice and stays as it was when none matches; *use likewise stays unchanged
// without a settings key.
CanonCameraList CanonCDSDK_Wr::GetCameraNameList(int* chosenIndex, bool* use) {
  CanonCameraList list;
  const int count = GetCameraCount();
  for (int i = 0; i < count; ++i) {
    std::optional<CanonSourceInfo> info = ReadSource(static_cast<std::uint32_t>(i));
    if (!info || !info->eligible)
      continue;
    if (chosenIndex && info->displayName == m_userChoice)
      *chosenIndex = i;
    list.cameras.push_back(std::move(*info));
  }
  if (use) {
    if (const CRefPtr<ICamSdkSettings> settings = familySettings(GetSettings(), GetSdkName(), true))
      *use = settings->GetBool(kUseChoiceValue, false);
  }
  return list;
}

CanonCDSDK_Wr* GetCanonCDSdkWrapper(ITarselSettings* settings) {
  return family().Get(settings);
}

void ReleaseCanonCDSdkWrapper() {
  family().Release();
}

/*
 * Builds a constant table with one row per member of the control: its dispatch identifier, name,
 * property or method kind, value type, get and set permissions, and parameter types. Invoke uses a
 * row to refuse reads of write-only properties, writes of read-only ones, wrong argument counts
 * and wrong "out" argument types before any camera call. Members can be looked up by identifier or
 * by name; both lookups search linearly.
 */
#include "lunet/LunetMembers.h"

#include "lunet/LunetIds.h"
#include "platform/AsciiCase.h"

namespace tarsel::lunet {

namespace {

// These short aliases keep the rows readable. L is a by-value long and V is a variant, which the
// methods use for caller arrays.
constexpr VARTYPE L = VT_I4;
constexpr VARTYPE V = VT_VARIANT;
// The by-reference types mark "out" parameters. Invoke's fits accepts only an argument of exactly
// this type or a variant reference.
constexpr auto OutL = static_cast<VARTYPE>(VT_BYREF | VT_I4);
constexpr auto OutS = static_cast<VARTYPE>(VT_BYREF | VT_BSTR);

// Properties take no parameters, so the count is 0 and the parameter list is empty.
constexpr MemberInfo property(DISPID id, std::string_view name, VARTYPE type, bool get, bool set) {
  return {id, name, MemberKind::Property, type, get, set, 0, {}};
}

template <class... P>
constexpr MemberInfo method(DISPID id, std::string_view name, VARTYPE result, P... params) {
  // The parameter count is the pack size. Aggregate initialisation rejects at compile time a pack
  // longer than the parameter array, and GetPicTagPropVB passes nine.
  return {id, name, MemberKind::Method, result, false, false, sizeof...(P), {params...}};
}

// Lookups do not depend on row order. Each row's parameters must match what the matching
// LunetMethods code reads: for example, GetIndex's L and V are read as longOf(a[0]) and the array
// a[1]. propLed, propCurrentPicture and propFolderNo are write-only, so reading them fails with
// CTL_E_GETNOTSUPPORTED.
constexpr MemberInfo kMembers[] = {
    property(dispid::propSpeed, "propSpeed", L, true, true),
    property(dispid::propPort, "propPort", L, true, true),
    property(dispid::propCancel, "propCancel", L, true, true),
    property(dispid::propOpticalZoom, "propOpticalZoom", L, true, true),
    property(dispid::propElectricZoom, "propElectricZoom", L, true, true),
    property(dispid::propFlash, "propFlash", L, true, true),
    property(dispid::propResolution, "propResolution", L, true, true),
    property(dispid::propLed, "propLed", L, false, true),
    property(dispid::propCameraID, "propCameraID", VT_BSTR, true, true),
    property(dispid::propCameraTime, "propCameraTime", VT_DATE, true, true),
    property(dispid::propFolderName, "propFolderName", VT_BSTR, true, true),
    property(dispid::propLCDBrightness, "propLCDBrightness", L, true, true),
    property(dispid::propCameraType, "propCameraType", VT_BSTR, true, false),
    property(dispid::propFileName, "propFileName", VT_BSTR, true, false),
    property(dispid::propFolderCount, "propFolderCount", L, true, false),
    property(dispid::propFreeMemory, "propFreeMemory", L, true, false),
    property(dispid::propIndexSize, "propIndexSize", L, true, false),
    property(dispid::propPicCount, "propPicCount", L, true, false),
    property(dispid::propPicSize, "propPicSize", L, true, false),
    property(dispid::propPowerSaveCamera, "propPowerSaveCamera", L, true, true),
    property(dispid::propPowerSaveHost, "propPowerSaveHost", L, true, true),
    property(dispid::propPowerSaveLCD, "propPowerSaveLCD", L, true, true),
    property(dispid::propProtect, "propProtect", L, true, true),
    property(dispid::propRemainCount, "propRemainCount", L, true, false),
    property(dispid::propTimeFormat, "propTimeFormat", L, true, true),
    property(dispid::propCameraReady, "propCameraReady", VT_BOOL, true, false),
    property(dispid::propCurrentPicture, "propCurrentPicture", L, false, true),
    property(dispid::propFolderNo, "propFolderNo", L, false, true),
    property(dispid::propWhiteBalance, "propWhiteBalance", L, true, true),
    property(dispid::propExpoBias, "propExpoBias", L, true, true),
    property(dispid::propMetering, "propMetering", L, true, true),
    property(dispid::propIsoSpeed, "propIsoSpeed", L, true, true),
    property(dispid::propFocusMode, "propFocusMode", L, true, true),
    property(dispid::propFocusPosition, "propFocusPosition", L, true, true),
    method(dispid::Connect, "Connect", L),
    method(dispid::DisConnect, "DisConnect", L),
    method(dispid::Capture, "Capture", VT_EMPTY),
    method(dispid::SetLcdMode, "SetLcdMode", VT_EMPTY, L),
    method(dispid::EraseAll, "EraseAll", VT_EMPTY),
    method(dispid::EraseLast, "EraseLast", VT_EMPTY),
    method(dispid::GetMemoryPropVB, "GetMemoryPropVB", VT_EMPTY, OutL, OutL),
    method(dispid::GetPictureProp, "GetPictureProp", VT_EMPTY, V),
    method(dispid::GetPicturePropVB, "GetPicturePropVB", VT_EMPTY, OutL, OutL, OutL, OutL),
    method(dispid::GetPicTagProp, "GetPicTagProp", VT_EMPTY, V),
    method(dispid::GetIndex, "GetIndex", VT_EMPTY, L, V),
    method(dispid::GetPicture, "GetPicture", VT_EMPTY, L, V),
    method(dispid::UploadPicture, "UploadPicture", VT_EMPTY, L, V),
    method(dispid::GetCaptureProp, "GetCaptureProp", VT_EMPTY, V),
    method(dispid::GetCapturePropVB, "GetCapturePropVB", VT_EMPTY, OutL, OutL, OutL, OutL, OutL),
    method(dispid::SetCaptureProp, "SetCaptureProp", VT_EMPTY, V),
    method(dispid::SetCapturePropVB, "SetCapturePropVB", VT_EMPTY, L, L, L),
    method(dispid::GetFolderProp, "GetFolderProp", VT_EMPTY, V),
    method(dispid::GetFolderPropVB, "GetFolderPropVB", VT_EMPTY, OutS, OutL, OutL),
    method(dispid::SetExposureProp, "SetExposureProp", VT_EMPTY, V),
    method(dispid::SetExposurePropVB, "SetExposurePropVB", VT_EMPTY, L, L, L),
    method(dispid::GetExposureProp, "GetExposureProp", VT_EMPTY, V),
    method(dispid::GetExposurePropVB, "GetExposurePropVB", VT_EMPTY, OutL, OutL, OutL),
    method(dispid::GetCameraProp, "GetCameraProp", VT_EMPTY, V),
    method(dispid::GetCameraPropVB, "GetCameraPropVB", VT_EMPTY, OutL, OutL, OutL, OutL, OutL),
    method(dispid::GetMemoryProp, "GetMemoryProp", VT_EMPTY, V),
    method(dispid::Preview, "Preview", VT_EMPTY),
    method(dispid::GetPreview, "GetPreview", VT_EMPTY, L, V),
    method(dispid::ErasePicture, "ErasePicture", VT_EMPTY),
    method(dispid::GetPicTagPropVB, "GetPicTagPropVB", VT_EMPTY, OutL, OutL, OutL, OutS, OutL, OutL, OutL,
           OutL, OutL),
};

} // namespace

// The span views a static array and stays valid for the whole program.
std::span<const MemberInfo> lunetMembers() {
  return kMembers;
}

// The first row with this identifier is returned. The identifiers in the table are distinct, so at
// most one row matches.
const MemberInfo* findLunetMember(DISPID id) {
  for (const MemberInfo& m : kMembers) {
    if (m.id == id)
      return &m;
  }
  return nullptr;
}

// The match ignores ASCII case, so "connect" finds Connect.
const MemberInfo* findLunetMember(std::string_view name) {
  for (const MemberInfo& m : kMembers) {
    if (platform::equalsIgnoringAsciiCase(m.name, name))
      return &m;
  }
  return nullptr;
}

} // namespace tarsel::lunet

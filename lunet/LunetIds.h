// The identifiers of the Lunet control: its type library, dispatch and event
// interfaces, control class and property-page class, with the program
// identifiers and type names they are registered under, and its members'
// dispatch identifiers. A host that creates the control by class includes
// this header only.
#pragma once

#include "platform/com/Dispatch.h"
#include "platform/com/Guid.h"

namespace tarsel::lunet {

inline constexpr GUID LIBID_LUNETLib{
    0x65EC6310, 0xAFEE, 0x4B65, {0xA2, 0x58, 0xD7, 0xEA, 0x90, 0x2E, 0xE0, 0x49}};
inline constexpr IID DIID_DLunet{
    0x65EC6311, 0xAFEE, 0x4B65, {0xA2, 0x58, 0xD7, 0xEA, 0x90, 0x2E, 0xE0, 0x49}};
inline constexpr IID DIID_DLunetEvents{
    0x65EC6312, 0xAFEE, 0x4B65, {0xA2, 0x58, 0xD7, 0xEA, 0x90, 0x2E, 0xE0, 0x49}};
inline constexpr CLSID CLSID_LunetCtrl{
    0x65EC6313, 0xAFEE, 0x4B65, {0xA2, 0x58, 0xD7, 0xEA, 0x90, 0x2E, 0xE0, 0x49}};
inline constexpr CLSID CLSID_LunetPropPage{
    0x65EC6314, 0xAFEE, 0x4B65, {0xA2, 0x58, 0xD7, 0xEA, 0x90, 0x2E, 0xE0, 0x49}};

inline constexpr const char* kLunetTypeLibName = "LUNETLib";
inline constexpr const char* kLunetTypeLibVersion = "1.0";
inline constexpr const char* kLunetCtrlProgId = "LUNET.LunetCtrl.1";
inline constexpr const char* kLunetPropPageProgId = "LUNET.LunetPropPage.1";

// The control's miscellaneous-status bits: set client site first, invisible
// at run time, inside-out, can't link inside, recompose on resize.
inline constexpr DWORD kLunetMiscStatus = 0x20491;

// The members of the dispatch interface _DLunet by identifier, each under the
// member's own name: the control's member table and the program's proxy both
// call them by these names.
namespace dispid {

// Properties.
inline constexpr DISPID propSpeed = 1;
inline constexpr DISPID propPort = 2;
inline constexpr DISPID propCancel = 3;
inline constexpr DISPID propOpticalZoom = 4;
inline constexpr DISPID propElectricZoom = 5;
inline constexpr DISPID propFlash = 6;
inline constexpr DISPID propResolution = 7;
inline constexpr DISPID propLed = 8;
inline constexpr DISPID propCameraID = 9;
inline constexpr DISPID propCameraTime = 10;
inline constexpr DISPID propFolderName = 11;
inline constexpr DISPID propLCDBrightness = 12;
inline constexpr DISPID propCameraType = 13;
inline constexpr DISPID propFileName = 14;
inline constexpr DISPID propFolderCount = 15;
inline constexpr DISPID propFreeMemory = 16;
inline constexpr DISPID propIndexSize = 17;
inline constexpr DISPID propPicCount = 18;
inline constexpr DISPID propPicSize = 19;
inline constexpr DISPID propPowerSaveCamera = 20;
inline constexpr DISPID propPowerSaveHost = 21;
inline constexpr DISPID propPowerSaveLCD = 22;
inline constexpr DISPID propProtect = 23;
inline constexpr DISPID propRemainCount = 24;
inline constexpr DISPID propTimeFormat = 25;
inline constexpr DISPID propCameraReady = 26;
inline constexpr DISPID propCurrentPicture = 27;
inline constexpr DISPID propFolderNo = 28;
inline constexpr DISPID propWhiteBalance = 29;
inline constexpr DISPID propExpoBias = 30;
inline constexpr DISPID propMetering = 31;
inline constexpr DISPID propIsoSpeed = 32;
inline constexpr DISPID propFocusMode = 33;
inline constexpr DISPID propFocusPosition = 34;

// Methods.
inline constexpr DISPID Connect = 35;
inline constexpr DISPID DisConnect = 36;
inline constexpr DISPID Capture = 37;
inline constexpr DISPID SetLcdMode = 38;
inline constexpr DISPID EraseAll = 39;
inline constexpr DISPID EraseLast = 40;
inline constexpr DISPID GetMemoryPropVB = 41;
inline constexpr DISPID GetPictureProp = 42;
inline constexpr DISPID GetPicturePropVB = 43;
inline constexpr DISPID GetPicTagProp = 44;
inline constexpr DISPID GetIndex = 45;
inline constexpr DISPID GetPicture = 46;
inline constexpr DISPID UploadPicture = 47;
inline constexpr DISPID GetCaptureProp = 48;
inline constexpr DISPID GetCapturePropVB = 49;
inline constexpr DISPID SetCaptureProp = 50;
inline constexpr DISPID SetCapturePropVB = 51;
inline constexpr DISPID GetFolderProp = 52;
inline constexpr DISPID GetFolderPropVB = 53;
inline constexpr DISPID SetExposureProp = 54;
inline constexpr DISPID SetExposurePropVB = 55;
inline constexpr DISPID GetExposureProp = 56;
inline constexpr DISPID GetExposurePropVB = 57;
inline constexpr DISPID GetCameraProp = 58;
inline constexpr DISPID GetCameraPropVB = 59;
inline constexpr DISPID GetMemoryProp = 60;
inline constexpr DISPID Preview = 61;
inline constexpr DISPID GetPreview = 62;
inline constexpr DISPID ErasePicture = 63;
inline constexpr DISPID GetPicTagPropVB = 64;

} // namespace dispid

// The Progress event's identifier in _DLunetEvents.
inline constexpr long kProgressEventId = 1;

} // namespace tarsel::lunet

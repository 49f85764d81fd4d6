/*
 * Wraps a dispatch-based camera control. Create makes the control object and starts it from its
 * defaults, and DestroyWindow (also run by the destructor) releases it. Every property and method
 * wrapper reduces to one call of Invoke on the held IDispatch, either directly or through a few
 * typed helpers that convert the result variant. Any failing HRESULT becomes a thrown
 * _brantel_take_error, and a control-raised exception becomes CLunetDispatchError. Create must
 * succeed before any other call, or Invoke throws.
 */
#include "app/cameras/lunet/Lunet.h"

#include "env/BrantelTakeError.h"
#include "lunet/LunetIds.h"
#include "platform/com/ComLibrary.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PersistPropertyBag.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <array>
#include <memory>

using tarsel::com::ByteArray;
using tarsel::com::Variant;
namespace dispid = tarsel::lunet::dispid;

namespace {

// The error Invoke throws when no control is held, either before a successful Create or after
// DestroyWindow.
constexpr HRESULT kNotCreated = static_cast<HRESULT>(0x81031002u);

// Only failure codes throw; success codes, including positive ones, pass through unchanged.
void ThrowIfNotOk(HRESULT result) {
  if (FAILED(result))
    throw _brantel_take_error(result);
}

} // namespace

CLunet::~CLunet() {
  DestroyWindow();
}

// Repeated calls keep the control already held. The window and message arguments are not used. Any
// failure leaves m_control null, so a later Create can try again.
bool CLunet::Create(HWND, UINT) {
  if (m_control)
    return true;
  IDispatch* control = nullptr;
  if (FAILED(CoCreateInstance(tarsel::lunet::CLSID_LunetCtrl, nullptr, IID_IDispatch,
                              reinterpret_cast<void**>(&control))) ||
      !control)
    return false;
  // No persisted state: the control starts from its defaults.
  IPersistPropertyBag* persist = nullptr;
  // A control without IPersistPropertyBag is kept as it is; only a failing InitNew rejects it.
  if (SUCCEEDED(control->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist))) &&
      persist) {
    const HRESULT started = persist->InitNew();
    persist->Release();
    if (FAILED(started)) {
      control->Release();
      return false;
    }
  }
  m_control = control;
  return true;
}

// m_control is cleared before Release, so a second call, or the later call from the destructor,
// finds null and releases nothing twice.
void CLunet::DestroyWindow() noexcept {
  IDispatch* const control = m_control;
  m_control = nullptr;
  if (control)
    control->Release();
}

void CLunet::Invoke(std::int32_t id, WORD kind, Variant* args, std::size_t count, Variant* result) {
  // A camera whose control could not be made has nothing to call.
  if (!m_control)
    throw _brantel_take_error(kNotCreated);
  // Only read when the outcome is DISP_E_EXCEPTION, which is the case where the control fills it.
  EXCEPINFO exception;
  const HRESULT outcome = m_control->Invoke(id, kind, std::span<Variant>(args, count), result, &exception);
  if (outcome == DISP_E_EXCEPTION) {
    // The control's own wCode is preferred; otherwise the low 16 bits of scode are used, so a
    // scode of 0x800A0005 gives code 5.
    const WORD code = exception.wCode != 0 ? exception.wCode
                                           : static_cast<WORD>(static_cast<DWORD>(exception.scode) & 0xFFFFu);
    throw CLunetDispatchError(code);
  }
  // Reached for every outcome other than DISP_E_EXCEPTION; a failing HRESULT throws here.
  ThrowIfNotOk(outcome);
}

std::int32_t CLunet::GetLong(std::int32_t id) {
  Variant result;
  Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0, &result);
  std::int32_t value = 0;
  // A result that cannot be read as a long throws rather than returning the 0 placeholder.
  ThrowIfNotOk(result.asLong(value));
  return value;
}

void CLunet::PutLong(std::int32_t id, std::int32_t value) {
  Variant arg = Variant::fromLong(value);
  Invoke(id, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

std::string CLunet::GetText(std::int32_t id) {
  Variant result;
  Invoke(id, DISPATCH_PROPERTYGET, nullptr, 0, &result);
  std::string text;
  ThrowIfNotOk(result.asText(text));
  // The narrow text ends at its first NUL, as a C string would.
  text.resize(std::min(text.size(), text.find('\0')));
  return text;
}

std::int32_t CLunet::CallLong(std::int32_t id) {
  Variant result;
  Invoke(id, DISPATCH_METHOD, nullptr, 0, &result);
  std::int32_t value = 0;
  ThrowIfNotOk(result.asLong(value));
  return value;
}

void CLunet::CallVoid(std::int32_t id) {
  Invoke(id, DISPATCH_METHOD, nullptr, 0, nullptr);
}

// Passes up to five longs by reference, each starting at 0, and copies them back in the order
// given. Pointers past the fifth get no argument and are left untouched, while a null pointer
// still takes its slot and is simply not written. GetMemoryPropVB, for example, passes two, so
// count is 2.
void CLunet::CallLongs(std::int32_t id, std::initializer_list<std::int32_t*> outs) {
  std::array<std::int32_t, 5> values{};
  std::array<Variant, 5> args;
  const std::size_t count = std::min(outs.size(), values.size());
  for (std::size_t i = 0; i < count; ++i)
    args[i] = Variant::refLong(&values[i]);
  Invoke(id, DISPATCH_METHOD, args.data(), count, nullptr);
  std::size_t i = 0;
  // i runs over every pointer, so slot i lines up with the i-th pointer even when some are null.
  for (std::int32_t* out : outs) {
    if (i < count && out)
      *out = values[i];
    ++i;
  }
}

// The size is checked before the buffer is allocated, because a negative value would become a huge
// size_t. With passSize the size is passed first and the buffer by reference after it.
std::vector<std::uint8_t> CLunet::FillBytes(std::int32_t id, std::int32_t size, bool passSize) {
  if (size < 0)
    throw _brantel_take_error(E_INVALIDARG);
  auto array = std::make_shared<ByteArray>(static_cast<std::size_t>(size));
  Variant buffer = Variant::fromArray(array);
  std::array<Variant, 2> args;
  std::size_t count = 0;
  if (passSize)
    args[count++] = Variant::fromLong(size);
  args[count++] = Variant::refVariant(&buffer);
  Invoke(id, DISPATCH_METHOD, args.data(), count, nullptr);
  // The control may have put another array into the variant.
  const std::shared_ptr<ByteArray> filled = buffer.target().array();
  // A missing or empty array gives an empty result, not an error.
  if (!filled || !filled->hasData())
    return {};
  const ByteArray::Access access(*filled);
  const auto bytes = access.bytes();
  // The copy is capped at the requested size: asking for 100 bytes when the control returns a
  // 120-byte array yields 100.
  const std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(size));
  return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

void CLunet::SetPropPort(std::int32_t port) {
  PutLong(dispid::propPort, port);
}

std::int32_t CLunet::GetPropOpticalZoom() {
  return GetLong(dispid::propOpticalZoom);
}

void CLunet::SetPropOpticalZoom(std::int32_t position) {
  PutLong(dispid::propOpticalZoom, position);
}

std::int32_t CLunet::GetPropElectricZoom() {
  return GetLong(dispid::propElectricZoom);
}

void CLunet::SetPropElectricZoom(std::int32_t value) {
  PutLong(dispid::propElectricZoom, value);
}

std::int32_t CLunet::GetPropFlash() {
  return GetLong(dispid::propFlash);
}

void CLunet::SetPropFlash(std::int32_t value) {
  PutLong(dispid::propFlash, value);
}

std::int32_t CLunet::GetPropResolution() {
  return GetLong(dispid::propResolution);
}

void CLunet::SetPropResolution(std::int32_t value) {
  PutLong(dispid::propResolution, value);
}

std::string CLunet::GetPropCameraID() {
  return GetText(dispid::propCameraID);
}

// A null text is sent as an empty string rather than as a null pointer.
void CLunet::SetPropCameraID(const char* text) {
  Variant arg = Variant::fromText(text ? text : "");
  Invoke(dispid::propCameraID, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

// The variant is read as an automation DATE (days as a double), not as seconds.
double CLunet::GetPropCameraTime() {
  Variant result;
  Invoke(dispid::propCameraTime, DISPATCH_PROPERTYGET, nullptr, 0, &result);
  DATE time = 0;
  ThrowIfNotOk(result.asDate(time));
  return time;
}

void CLunet::SetPropCameraTime(double time) {
  Variant arg = Variant::fromDate(time);
  Invoke(dispid::propCameraTime, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

std::int32_t CLunet::GetPropLCDBrightness() {
  return GetLong(dispid::propLCDBrightness);
}

void CLunet::SetPropLCDBrightness(std::int32_t value) {
  PutLong(dispid::propLCDBrightness, value);
}

std::string CLunet::GetPropCameraType() {
  return GetText(dispid::propCameraType);
}

std::string CLunet::GetPropFileName() {
  return GetText(dispid::propFileName);
}

std::int32_t CLunet::GetPropPicCount() {
  return GetLong(dispid::propPicCount);
}

std::int32_t CLunet::GetPropPicSize() {
  return GetLong(dispid::propPicSize);
}

std::int32_t CLunet::GetPropProtect() {
  return GetLong(dispid::propProtect);
}

void CLunet::SetPropProtect(std::int32_t on) {
  PutLong(dispid::propProtect, on);
}

std::int32_t CLunet::GetPropCameraReady() {
  return GetLong(dispid::propCameraReady);
}

void CLunet::SetPropCurrentPicture(std::int32_t index) {
  PutLong(dispid::propCurrentPicture, index);
}

void CLunet::SetPropWhiteBalance(std::int32_t value) {
  PutLong(dispid::propWhiteBalance, value);
}

void CLunet::SetPropExpoBias(std::int32_t value) {
  PutLong(dispid::propExpoBias, value);
}

void CLunet::SetPropMetering(std::int32_t value) {
  PutLong(dispid::propMetering, value);
}

void CLunet::SetPropIsoSpeed(std::int32_t value) {
  PutLong(dispid::propIsoSpeed, value);
}

std::int32_t CLunet::GetPropFocusMode() {
  return GetLong(dispid::propFocusMode);
}

void CLunet::SetPropFocusMode(std::int32_t mode) {
  PutLong(dispid::propFocusMode, mode);
}

std::int32_t CLunet::GetPropFocusPosition() {
  return GetLong(dispid::propFocusPosition);
}

void CLunet::SetPropFocusPosition(std::int32_t position) {
  PutLong(dispid::propFocusPosition, position);
}

// Returns the control's own long result; only dispatch failures throw.
std::int32_t CLunet::Connect() {
  return CallLong(dispid::Connect);
}

std::int32_t CLunet::DisConnect() {
  return CallLong(dispid::DisConnect);
}

void CLunet::Capture() {
  CallVoid(dispid::Capture);
}

// The mode goes as the single by-value argument, unlike the property puts.
void CLunet::SetLcdMode(std::int32_t mode) {
  Variant arg = Variant::fromLong(mode);
  Invoke(dispid::SetLcdMode, DISPATCH_METHOD, &arg, 1, nullptr);
}

void CLunet::EraseLast() {
  CallVoid(dispid::EraseLast);
}

void CLunet::GetMemoryPropVB(std::int32_t* cardType, std::int32_t* memoryFree) {
  CallLongs(dispid::GetMemoryPropVB, {cardType, memoryFree});
}

// The size is fixed at kPicTagSize and is not passed to the control; only the buffer goes.
std::vector<std::uint8_t> CLunet::GetPicTagProp() {
  return FillBytes(dispid::GetPicTagProp, static_cast<std::int32_t>(kPicTagSize), false);
}

std::vector<std::uint8_t> CLunet::GetPicture(std::int32_t size) {
  return FillBytes(dispid::GetPicture, size, true);
}

// Arguments go by value in the order mode, aperture, exposure time; GetExposurePropVB reads them
// back in that same order.
void CLunet::SetExposurePropVB(std::int32_t mode, std::int32_t aperture, std::int32_t exposureTime) {
  std::array<Variant, 3> args{Variant::fromLong(mode), Variant::fromLong(aperture),
                              Variant::fromLong(exposureTime)};
  Invoke(dispid::SetExposurePropVB, DISPATCH_METHOD, args.data(), args.size(), nullptr);
}

void CLunet::GetExposurePropVB(std::int32_t* mode, std::int32_t* aperture, std::int32_t* exposureTime) {
  CallLongs(dispid::GetExposurePropVB, {mode, aperture, exposureTime});
}

// All five outputs fit exactly within CallLongs' limit of five.
void CLunet::GetCameraPropVB(std::int32_t* resolution, std::int32_t* flash, std::int32_t* picCount,
                             std::int32_t* remainCount, std::int32_t* batteryStatus) {
  CallLongs(dispid::GetCameraPropVB, {resolution, flash, picCount, remainCount, batteryStatus});
}

void CLunet::Preview() {
  CallVoid(dispid::Preview);
}

// Same argument layout as GetPicture: the size first, then the buffer by reference.
std::vector<std::uint8_t> CLunet::GetPreview(std::int32_t size) {
  return FillBytes(dispid::GetPreview, size, true);
}

void CLunet::ErasePicture() {
  CallVoid(dispid::ErasePicture);
}

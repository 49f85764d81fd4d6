/*
 * Wraps one LunetCamera in a COM object that answers IDispatch, a single connection point for the
 * Progress event, and property-bag persistence. Invoke looks the member up in the member table and
 * checks the call flags, the argument count and the "out" argument types. It then takes
 * LunetCamera's lock, opens a CallScope whose kind callOf picks, and hands off to getProperty,
 * putProperty or callMethod. Exceptions thrown from those calls become DISP_E_EXCEPTION with
 * EXCEPINFO filled in, or a plain HRESULT. Of the camera's state, only propPort and propSpeed are
 * persisted, and the same lock is held while they are.
 */
#include "lunet/LunetCtrl.h"

#include "lunet/LunetArguments.h"
#include "lunet/LunetFactory.h"
#include "lunet/LunetIds.h"
#include "lunet/LunetMethods.h"
#include "lunet/LunetProperties.h"
#include "lunet/LunetStrings.h"

using tarsel::com::Variant;
using tarsel::lunet::DispatchRefusal;
using tarsel::lunet::LunetCamera;
using tarsel::lunet::LunetRaise;
using tarsel::lunet::MemberInfo;
using tarsel::lunet::MemberKind;
using tarsel::lunet::NotSupported;

namespace {

// The version written with the persisted properties (1.0).
constexpr long kPersistVersion = 0x00010000;

// Whether an argument can take what the member's parameter type asks for:
// "out" parameters must be references of their type (or to a variant).
bool fits(VARTYPE param, const Variant& arg) {
  // A by-value parameter accepts any argument type at this stage.
  if ((param & VT_BYREF) == 0)
    return true;
  // Example: an OutL parameter is VT_BYREF|VT_I4. A VT_BYREF|VT_I4 or VT_BYREF|VT_VARIANT argument
  // fits it, but a plain VT_I4 does not, so Invoke returns DISP_E_TYPEMISMATCH.
  return arg.type() == param || arg.type() == (VT_BYREF | VT_VARIANT);
}

// How a member meets the camera: the control's own properties and a
// preview number it refuses touch none; Connect, DisConnect and
// propCameraReady report by result.
LunetCamera::Call callOf(const MemberInfo& member, bool put, const LunetCamera& camera) {
  namespace dispid = tarsel::lunet::dispid;
  switch (member.id) {
  case dispid::propSpeed:
  case dispid::propPort:
  case dispid::propCancel:
  case dispid::propCurrentPicture:
  case dispid::propFolderNo:
    return LunetCamera::Call::None;
  case dispid::propCameraReady:
    return put ? LunetCamera::Call::None : LunetCamera::Call::Reporting;
  case dispid::Connect:
  case dispid::DisConnect:
    return LunetCamera::Call::Reporting;
  case dispid::GetPreview:
    // A nonzero current picture gets no camera call, because getPreview raises kWrongPreviewNumber
    // in that case before reaching the camera.
    return camera.propCurrentPicture != 0 ? LunetCamera::Call::None : LunetCamera::Call::Member;
  default:
    return LunetCamera::Call::Member;
  }
}

} // namespace

CLunetCtrl* CLunetCtrl::create(tarsel::lunet::LunetTimings timings) {
  return new CLunetCtrl(timings);
}

void CLunetCtrl::setTimings(const tarsel::lunet::LunetTimings& timings) {
  // This is the same lock that Invoke, InitNew, Load and Save take, so timings cannot change in
  // the middle of one of those calls.
  std::lock_guard guard(LunetCamera::lock());
  m_camera.setTimings(timings);
}

CLunetCtrl::CLunetCtrl(tarsel::lunet::LunetTimings timings)
    : m_refs(tarsel::lunet::lunetModuleCount()), m_camera(timings),
      m_events(*static_cast<IDispatch*>(this), tarsel::lunet::DIID_DLunetEvents) {
  // The callback captures this. It is stored in m_camera, a member, so it is destroyed together
  // with the control.
  m_camera.onProgress = [this](short percent) { fireProgress(percent); };
}

CLunetCtrl::~CLunetCtrl() {
  m_events.UnadviseAll();
}

HRESULT CLunetCtrl::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  // The dispinterface has no vtable of its own, so DIID_DLunet gets the IDispatch pointer.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == tarsel::lunet::DIID_DLunet)
    *object = static_cast<IDispatch*>(this);
  else if (iid == IID_IConnectionPointContainer)
    *object = static_cast<IConnectionPointContainer*>(this);
  else if (iid == IID_IPersistPropertyBag)
    *object = static_cast<IPersistPropertyBag*>(this);
  else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Each successful query adds a reference, which the caller owns and must release.
  AddRef();
  return S_OK;
}

ULONG CLunetCtrl::AddRef() {
  return m_refs.addRef();
}

ULONG CLunetCtrl::Release() {
  // The count is copied first because this may already be deleted when it is returned.
  const ULONG count = m_refs.release();
  if (count == 0)
    delete this;
  return count;
}

HRESULT CLunetCtrl::GetIDsOfNames(std::string_view name, DISPID* id) {
  if (id == nullptr)
    return E_POINTER;
  // The name comparison ignores ASCII case.
  const MemberInfo* member = tarsel::lunet::findLunetMember(name);
  if (member == nullptr)
    return DISP_E_UNKNOWNNAME;
  *id = member->id;
  return S_OK;
}

HRESULT CLunetCtrl::Invoke(DISPID id, WORD flags, std::span<Variant> args, Variant* result,
                           EXCEPINFO* excepInfo) {
  // The lookup runs before the lock is taken, so unknown identifiers never wait on the camera.
  const MemberInfo* member = tarsel::lunet::findLunetMember(id);
  if (member == nullptr)
    return DISP_E_MEMBERNOTFOUND;
  try {
    // The lock comes from LunetCamera rather than from this control's own members.
    std::lock_guard guard(LunetCamera::lock());
    Variant out;
    if (member->kind == MemberKind::Property) {
      if ((flags & DISPATCH_PROPERTYPUT) != 0) {
        if (args.size() != 1)
          return DISP_E_BADPARAMCOUNT;
        if (!member->canSet)
          throw NotSupported{CTL_E_SETNOTSUPPORTED};
        LunetCamera::CallScope scope(m_camera, callOf(*member, true, m_camera));
        // The control becomes dirty only when putProperty returns true.
        if (tarsel::lunet::putProperty(m_camera, id, args[0]))
          m_modified = true;
      } else if ((flags & DISPATCH_PROPERTYGET) != 0) {
        if (!args.empty())
          return DISP_E_BADPARAMCOUNT;
        if (!member->canGet)
          throw NotSupported{CTL_E_GETNOTSUPPORTED};
        LunetCamera::CallScope scope(m_camera, callOf(*member, false, m_camera));
        out = tarsel::lunet::getProperty(m_camera, id);
      } else {
        return DISP_E_MEMBERNOTFOUND;
      }
    } else {
      // A get or put request on a method's identifier is refused as not found.
      if ((flags & DISPATCH_METHOD) == 0)
        return DISP_E_MEMBERNOTFOUND;
      // The count must match exactly; no method has optional parameters.
      if (args.size() != static_cast<std::size_t>(member->paramCount))
        return DISP_E_BADPARAMCOUNT;
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (!fits(member->params[i], args[i]))
          return DISP_E_TYPEMISMATCH;
      }
      LunetCamera::CallScope scope(m_camera, callOf(*member, false, m_camera));
      out = tarsel::lunet::callMethod(m_camera, id, args);
    }
    // When the caller passes no result variant, the value is dropped.
    if (result != nullptr)
      *result = std::move(out);
    return S_OK;
  } catch (const LunetRaise& raise) {
    if (excepInfo != nullptr) {
      *excepInfo = EXCEPINFO{};
      // The LunetRaise code goes into wCode and scode stays zero.
      excepInfo->wCode = static_cast<WORD>(raise.code);
      excepInfo->bstrSource = tarsel::lunet::kLunetSource;
      excepInfo->bstrDescription = tarsel::lunet::kLunetFailureText;
    }
    return DISP_E_EXCEPTION;
  } catch (const NotSupported& refused) {
    if (excepInfo != nullptr) {
      *excepInfo = EXCEPINFO{};
      // The refusal's code goes into scode, with no description.
      excepInfo->scode = refused.scode;
      excepInfo->bstrSource = tarsel::lunet::kLunetSource;
    }
    return DISP_E_EXCEPTION;
  } catch (const DispatchRefusal& refusal) {
    // This returns the HRESULT unchanged, for example DISP_E_MEMBERNOTFOUND for a table member
    // that callMethod does not run.
    return refusal.hr;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// This runs on whatever thread the camera calls onProgress from.
void CLunetCtrl::fireProgress(short percent) {
  Variant args[] = {Variant::fromShort(percent)};
  m_events.Fire(tarsel::lunet::kProgressEventId, args);
}

HRESULT CLunetCtrl::FindConnectionPoint(const IID& iid, IConnectionPoint** point) {
  if (point == nullptr)
    return E_POINTER;
  // Only the Progress event interface has a connection point.
  if (iid != tarsel::lunet::DIID_DLunetEvents) {
    *point = nullptr;
    return CONNECT_E_NOCONNECTION;
  }
  *point = &m_events;
  // The caller receives its own reference to the embedded connection point.
  m_events.AddRef();
  return S_OK;
}

HRESULT CLunetCtrl::InitNew() {
  std::lock_guard guard(LunetCamera::lock());
  // A new control starts with port and speed both at 0.
  m_camera.propPort = 0;
  m_camera.propSpeed = 0;
  return S_OK;
}

HRESULT CLunetCtrl::Load(IPropertyBag* bag) {
  if (bag == nullptr)
    return E_POINTER;
  try {
    std::lock_guard guard(LunetCamera::lock());
    auto read = [&](const char* name) {
      Variant value;
      std::int32_t number = 0;
      // A missing value, or one that is not a number, falls back to 0.
      if (FAILED(bag->Read(name, &value)) || FAILED(value.asLong(number)))
        return 0; // the default
      return number;
    };
    m_camera.propPort = read("propPort");
    m_camera.propSpeed = read("propSpeed");
    return S_OK;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT CLunetCtrl::Save(IPropertyBag* bag, BOOL clearDirty, BOOL) {
  if (bag == nullptr)
    return E_POINTER;
  try {
    std::lock_guard guard(LunetCamera::lock());
    // The writes stop at the first failure, and that failure's HRESULT is returned.
    HRESULT hr = bag->Write("_Version", Variant::fromLong(kPersistVersion));
    if (SUCCEEDED(hr))
      hr = bag->Write("propPort", Variant::fromLong(static_cast<std::int32_t>(m_camera.propPort)));
    if (SUCCEEDED(hr))
      hr = bag->Write("propSpeed", Variant::fromLong(static_cast<std::int32_t>(m_camera.propSpeed)));
    // The dirty flag is cleared only when all three writes succeeded and the caller asked for it.
    if (SUCCEEDED(hr) && clearDirty)
      m_modified = false;
    return hr;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

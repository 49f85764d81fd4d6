/*
 * Pairs a VARTYPE tag with the matching alternative of m_value. Factories set both together, and
 * the std::get calls in the readers depend on that pairing. Each reader first follows
 * VT_BYREF|VT_VARIANT links through target, then converts the variant it reaches. The store
 * methods write through a by-reference pointer, or replace the variant that a reference leads to.
 */
#include "platform/com/Variant.h"

namespace tarsel::com {

namespace {
// A chain of references longer than this is refused (a variant referring to itself).
constexpr int kMaxReferenceDepth = 8;
} // namespace

Variant Variant::fromShort(std::int16_t value) {
  return {VT_I2, value};
}
Variant Variant::fromLong(std::int32_t value) {
  return {VT_I4, value};
}
Variant Variant::fromBool(bool value) {
  return {VT_BOOL, value};
}
Variant Variant::fromDate(DATE value) {
  return {VT_DATE, value};
}
Variant Variant::fromText(std::string value) {
  return {VT_BSTR, std::move(value)};
}
Variant Variant::fromArray(std::shared_ptr<ByteArray> array) {
  // VT_ARRAY|VT_UI1 is the only array type that array() gives back.
  return {static_cast<VARTYPE>(VT_ARRAY | VT_UI1), std::move(array)};
}
// Only the pointer is kept; readers and stores return E_POINTER when it is null.
Variant Variant::refLong(std::int32_t* target) {
  return {static_cast<VARTYPE>(VT_BYREF | VT_I4), target};
}
Variant Variant::refVariant(Variant* target) {
  return {static_cast<VARTYPE>(VT_BYREF | VT_VARIANT), target};
}

const Variant& Variant::target() const {
  const Variant* v = this;
  // A null link stops at the variant holding it. A self-reference stops after kMaxReferenceDepth
  // hops, still on a VT_BYREF|VT_VARIANT, which every reader then refuses with
  // DISP_E_TYPEMISMATCH.
  for (int depth = 0; depth < kMaxReferenceDepth && v->m_type == (VT_BYREF | VT_VARIANT); ++depth) {
    Variant* next = std::get<Variant*>(v->m_value);
    if (next == nullptr)
      break;
    v = next;
  }
  return *v;
}

Variant& Variant::target() {
  // The non-const form reuses the const walk; the links are stored as non-const pointers.
  return const_cast<Variant&>(std::as_const(*this).target());
}

HRESULT Variant::asLong(std::int32_t& out) const {
  const Variant& v = target();
  switch (v.m_type) {
  // An empty variant reads as 0.
  case VT_EMPTY:
    out = 0;
    return S_OK;
  case VT_I2:
    out = std::get<std::int16_t>(v.m_value);
    return S_OK;
  case VT_I4:
    out = std::get<std::int32_t>(v.m_value);
    return S_OK;
  case VT_BOOL:
    // true becomes VARIANT_TRUE (-1), false VARIANT_FALSE (0).
    out = std::get<bool>(v.m_value) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  case VT_BYREF | VT_I4:
    if (std::get<std::int32_t*>(v.m_value) == nullptr)
      return E_POINTER;
    out = *std::get<std::int32_t*>(v.m_value);
    return S_OK;
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

HRESULT Variant::asShort(std::int16_t& out) const {
  std::int32_t value = 0;
  const HRESULT hr = asLong(value);
  if (FAILED(hr))
    return hr;
  // Out-of-range values are refused rather than cut: 40000 gives DISP_E_TYPEMISMATCH and leaves
  // `out` unchanged.
  if (value < INT16_MIN || value > INT16_MAX)
    return DISP_E_TYPEMISMATCH;
  out = static_cast<std::int16_t>(value);
  return S_OK;
}

HRESULT Variant::asDate(DATE& out) const {
  const Variant& v = target();
  if (v.m_type == VT_DATE) {
    out = std::get<double>(v.m_value);
    return S_OK;
  }
  // Integer kinds are read as a whole day count: a VT_I2 of 3 gives the DATE 3.0.
  std::int32_t days = 0;
  const HRESULT hr = v.asLong(days);
  if (SUCCEEDED(hr))
    out = days;
  return hr;
}

HRESULT Variant::asText(std::string& out) const {
  const Variant& v = target();
  switch (v.m_type) {
  case VT_EMPTY:
    out.clear();
    return S_OK;
  case VT_BSTR:
    out = std::get<std::string>(v.m_value);
    return S_OK;
  case VT_BYREF | VT_BSTR:
    if (std::get<std::string*>(v.m_value) == nullptr)
      return E_POINTER;
    out = *std::get<std::string*>(v.m_value);
    return S_OK;
  default:
    return DISP_E_TYPEMISMATCH;
  }
}

// No conversion: any other type gives null.
std::shared_ptr<ByteArray> Variant::array() const {
  const Variant& v = target();
  if (v.m_type != (VT_ARRAY | VT_UI1))
    return nullptr;
  return std::get<std::shared_ptr<ByteArray>>(v.m_value);
}

HRESULT Variant::storeLong(std::int32_t value) {
  Variant& v = target();
  if (v.m_type == (VT_BYREF | VT_I4)) {
    if (std::get<std::int32_t*>(v.m_value) == nullptr)
      return E_POINTER;
    *std::get<std::int32_t*>(v.m_value) = value;
    return S_OK;
  }
  // A plain variant, or a reference whose pointer is null (target stops at this one), is left
  // unchanged, and the store fails with DISP_E_TYPEMISMATCH.
  if (&v != this) { // a referenced variant takes the value itself
    v = fromLong(value);
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

HRESULT Variant::storeText(std::string value) {
  Variant& v = target();
  if (v.m_type == (VT_BYREF | VT_BSTR)) {
    if (std::get<std::string*>(v.m_value) == nullptr)
      return E_POINTER;
    *std::get<std::string*>(v.m_value) = std::move(value);
    return S_OK;
  }
  // As storeLong: the referenced variant becomes a VT_BSTR whatever it held before.
  if (&v != this) {
    v = fromText(std::move(value));
    return S_OK;
  }
  return DISP_E_TYPEMISMATCH;
}

} // namespace tarsel::com

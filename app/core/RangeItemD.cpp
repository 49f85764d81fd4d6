/*
 * Reads and writes a zoom-style range section whose "Min" and "Max" keys each hold
 * "<position>,<value>". Parsing and formatting use from_chars and to_chars, so the user's locale
 * never changes the decimal point. LoadFrom cuts each key to the buffer size, parses it with
 * ParseBound and takes all four values only when both keys parse. SaveToIni formats the values
 * with FormatBound and writes the keys one at a time.
 */
#include "app/core/RangeItemD.h"

#include "app/core/RangeItem.h"
#include "platform/PrivateProfile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

constexpr DWORD kValueBuffer = 260;

// These are the six characters that isspace accepts in the C locale, the same blanks scanf skips
// before a number.
std::string_view skipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
    text.remove_prefix(1);
  return text;
}

// A leading '+' is a sign for scanf but not for from_chars.
std::string_view skipPlus(std::string_view text) {
  // A '+' is dropped only when a digit or other non-sign follows, so "+-5" and a lone "+" still
  // fail in from_chars.
  if (!text.empty() && text.front() == '+' && text.size() > 1 && text[1] != '-' && text[1] != '+')
    text.remove_prefix(1);
  return text;
}

// The value as a read into a buffer of kValueBuffer bytes gives it.
std::string readKey(const tarsel::platform::ProfileSnapshot& file, const std::string& section,
                    const char* key) {
  const std::string value = file.value(section.c_str(), key);
  // The value is cut at its first NUL and at 259 bytes, so longer text parses as its first 259
  // bytes.
  return std::string(value.c_str(), std::min<std::size_t>(std::strlen(value.c_str()), kValueBuffer - 1));
}

} // namespace

CRangeItemD::CRangeItemD(const char* file, const char* name)
    : m_section(std::string(name ? name : "") + "Range") {
  if (file)
    LoadFromIni(file);
}

CRangeItemD::CRangeItemD(const tarsel::platform::ProfileSnapshot& file, const char* name)
    : m_section(std::string(name ? name : "") + "Range") {
  LoadFrom(file);
}

CRangeItemD::CRangeItemD(const char* name, const CRangeD& range)
    : CRangeD(range), m_section(std::string(name ? name : "") + "Range") {}

std::optional<CRangeItemD::Bound> CRangeItemD::ParseBound(std::string_view text) {
  text = skipPlus(skipBlanks(text));
  long position = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), position);
  if (error != std::errc())
    return std::nullopt;
  // Position and value are read as a long first and then limited to int32 range; for example,
  // "4294967296,1.5" is rejected here.
  if (position < std::numeric_limits<std::int32_t>::min() ||
      position > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  // The comma must follow the digits directly, because a blank before it fails the read. Blanks
  // after it are skipped, and any text after the value is ignored.
  if (text.empty() || text.front() != ',')
    return std::nullopt;
  text = skipPlus(skipBlanks(text.substr(1)));
  double value = 0.0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc())
    return std::nullopt;
  return Bound{static_cast<std::int32_t>(position), value};
}

std::string CRangeItemD::FormatBound(const Bound& bound) {
  char buffer[100];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, bound.position).ptr;
  *end++ = ',';
  // For example, {12, 35.5} gives "12,35.500000". A value whose fixed form does not fit the
  // 100-byte buffer makes to_chars fail, and end - 1 then drops the comma.
  const auto written = std::to_chars(end, buffer + sizeof buffer, bound.value, std::chars_format::fixed, 6);
  // A value too large for the buffer writes its position alone: never the case for a zoom.
  return std::string(buffer, written.ec == std::errc() ? written.ptr : end - 1);
}

void CRangeItemD::LoadFromIni(const char* file) {
  LoadFrom(tarsel::platform::ProfileSnapshot(file));
}

void CRangeItemD::LoadFrom(const tarsel::platform::ProfileSnapshot& file) {
  const std::optional<Bound> min = ParseBound(readKey(file, m_section, "Min"));
  const std::optional<Bound> max = ParseBound(readKey(file, m_section, "Max"));
  // When either key fails, the previous four values stay as they were and only the missing flag
  // changes.
  if (!min || !max) {
    m_missing = true;
    return;
  }
  m_min = min->position;
  m_minValue = min->value;
  m_max = max->position;
  m_maxValue = max->value;
  m_missing = false;
}

void CRangeItemD::SaveToIni(const char* file) const {
  const std::string min = FormatBound({GetMin(), GetMinValue()});
  const std::string max = FormatBound({GetMax(), GetMaxValue()});
  // Min is written before Max, in two separate file writes, and a failure of either throws with
  // the system's error.
  if (!WritePrivateProfileStringA(m_section.c_str(), "Min", min.c_str(), file) ||
      !WritePrivateProfileStringA(m_section.c_str(), "Max", max.c_str(), file))
    CRangeItem::ThrowSaveError();
}

/*
 * Looks up ids and labels in {id, label} tables ended by a null label, and keeps one camera
 * setting's values as a set. CCapabilitySet stores its entries in a deque and builds its own table
 * from them on demand; GetValues offers that table, else the default table, else nothing when the
 * set is marked unsupported. Loading reads the set's section through ProfileSnapshot, parses
 * "id=label" lines with LineId and reads the range through CRangeItem; saving writes the offered
 * rows, or the unsupported mark, as a NUL-separated section together with the range. The built
 * table points into the entries, so appending marks it stale and GetValues rebuilds it.
 */
#include "app/core/CapabilitySet.h"

#include "app/core/RangeItem.h"
#include "platform/AsciiCase.h"
#include "platform/PrivateProfile.h"
#include "platform/Win32Error.h"

#include <charconv>
#include <cstring>
#include <optional>

namespace tarsel::core {

// A null table gives null; with duplicate ids the first row wins.
const char* FindCapabilityLabel(const CapabilityValue* table, std::int32_t id) {
  for (const CapabilityValue* row = table; row && row->label; ++row)
    if (row->id == id)
      return row->label;
  return nullptr;
}

// A null label returns false without looking at any row; `id` may be null when only the answer is
// wanted.
bool FindCapabilityId(const CapabilityValue* table, const char* label, std::int32_t* id) {
  for (const CapabilityValue* row = table; row && row->label && label; ++row) {
    if (std::strcmp(row->label, label) == 0) {
      if (id)
        *id = row->id;
      return true;
    }
  }
  return false;
}

std::size_t CapabilityCount(const CapabilityValue* table) {
  std::size_t count = 0;
  for (const CapabilityValue* row = table; row && row->label; ++row)
    ++count;
  return count;
}

} // namespace tarsel::core

namespace {

constexpr const char* kUnsupported = "UNSUPPORTED";

// The id of a line "<id>=<label>" (or "<id>" alone): a whole decimal number
// in the int range, blanks around it aside; nothing for any other text.
std::optional<std::int32_t> LineId(std::string_view key) {
  // Blanks and tabs are trimmed at both ends, so " 5 " reads as 5.
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
    key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
    key.remove_suffix(1);
  std::int32_t id = 0;
  // from_chars takes a leading "-" but not "+"; "12a" fails because the end is not reached, and
  // "99999999999" fails as out of range.
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), id);
  if (key.empty() || error != std::errc() || end != key.data() + key.size())
    return std::nullopt;
  return id;
}

} // namespace

// Nothing is loaded; the set offers the default table until values are added.
CCapabilitySet::CCapabilitySet(const char* name, const Value* defaultTable)
    : m_defaultTable(defaultTable), m_name(name ? name : ""), m_range(-1, -1) {}

// defaultRange is what the load keeps when the file has no range section.
CCapabilitySet::CCapabilitySet(const char* file, const char* name, const CRange& defaultRange,
                               const Value* defaultTable)
    : m_defaultTable(defaultTable), m_name(name ? name : ""),
      m_range(defaultRange.GetMin(), defaultRange.GetMax()) {
  LoadFromIni(file);
}

CCapabilitySet::CCapabilitySet(const tarsel::platform::ProfileSnapshot& file, const char* name,
                               const CRange& defaultRange, const Value* defaultTable)
    : m_defaultTable(defaultTable), m_name(name ? name : ""),
      m_range(defaultRange.GetMin(), defaultRange.GetMax()) {
  LoadFrom(file);
}

CCapabilitySet::~CCapabilitySet() = default;

void CCapabilitySet::AddValue(std::int32_t id, const char* label) {
  // A null label is stored as the empty text; the label is copied, so the caller's buffer need not
  // outlive the call.
  m_entries.push_back({id, label ? label : ""});
  // A table built before misses the new value: GetValues builds it again.
  m_tableStale = !m_table.empty();
}

// With a default row {100, "ISO 100"}, AddValueFromTable(100) appends it and returns "100:\tISO
// 100".
std::string CCapabilitySet::AddValueFromTable(std::int32_t id) {
  const char* label = tarsel::core::FindCapabilityLabel(m_defaultTable, id);
  if (!label)
    return {};
  AddValue(id, label);
  return std::to_string(id) + ":\t" + label;
}

// Row ids are the entries' own ids; labels point into the deque's strings, which stay in place
// while entries are appended.
void CCapabilitySet::BuildTable() {
  m_table.clear();
  m_tableStale = false;
  if (m_entries.empty())
    return;
  m_table.reserve(m_entries.size() + 1);
  for (const CCapabilityEntry& entry : m_entries)
    m_table.push_back({entry.id, entry.label.c_str()});
  m_table.push_back({0, nullptr});
}

void CCapabilitySet::Clear() {
  m_table.clear();
  m_tableStale = false;
  m_entries.clear();
}

// Looks at the built table, not at the entries.
bool CCapabilitySet::IsEmpty() const {
  return !m_unsupported && m_table.empty();
}

const CCapabilitySet::Value* CCapabilitySet::GetValues() {
  // An unsupported set offers nothing, not even the default table, whatever entries it holds.
  if (m_unsupported)
    return nullptr;
  if (m_table.empty() || m_tableStale)
    BuildTable();
  return m_table.empty() ? m_defaultTable : m_table.data();
}

// A null table only clears the values; the unsupported mark stays as it was.
void CCapabilitySet::AssignTable(const Value* table) {
  Clear();
  if (!table)
    return;
  // Values found (by the capability test, say) replace an "unsupported"
  // mark: otherwise they would be neither offered nor saved.
  m_unsupported = false;
  for (const Value* row = table; row->label; ++row)
    m_entries.push_back({row->id, row->label});
  BuildTable();
}

void CCapabilitySet::SaveToIni(const char* file) {
  std::string lines;
  // An unsupported set writes only the mark; its entries are not saved.
  if (m_unsupported) {
    lines = kUnsupported;
    lines += '\0';
  } else {
    // With no own table and a null default table nothing is written and the file stays as it was.
    const Value* table = GetValues();
    if (!table)
      return;
    // An empty set writes the default table it offers, so the default values end up in the file.
    for (const Value* row = table; row->label; ++row) {
      lines += std::to_string(row->id) + "=" + row->label;
      lines += '\0';
    }
  }
  // The extra NUL ends the NUL-separated list for CRangeItem::SaveSet.
  lines += '\0';
  CRangeItem::SaveSet(file, m_name.c_str(), lines, m_range);
}

bool CCapabilitySet::LoadFromIni(const char* file) {
  if (!file || !*file)
    return false;
  return LoadFrom(tarsel::platform::ProfileSnapshot(file));
}

bool CCapabilitySet::LoadFrom(const tarsel::platform::ProfileSnapshot& file) {
  const std::vector<std::string> lines = file.section(m_name.c_str());
  if (!lines.empty()) {
    Clear();
    // The first line decides, in any case, so "unsupported" marks the set; a section of other
    // lines clears an earlier mark, since the mark is reassigned here.
    m_unsupported = tarsel::platform::asciiUpperCased(lines.front()) == kUnsupported;
    if (!m_unsupported) {
      for (const std::string& line : lines) {
        // A line without "=" is an id without a label; one whose id is not
        // a number is skipped.
        const std::size_t equals = line.find('=');
        // "5=Auto" gives id 5 with "Auto"; "5" gives id 5 with an empty label; " 5 = Auto" keeps "
        // Auto" as is; "x=Auto" is skipped.
        if (const std::optional<std::int32_t> id = LineId(std::string_view(line).substr(0, equals)))
          m_entries.push_back({*id, equals == std::string::npos ? std::string() : line.substr(equals + 1)});
      }
      BuildTable();
    }
  }
  const CRangeItem range(file, m_name.c_str(), m_range);
  m_range = CRange(range.Min, range.Max);
  // An unsupported set holds no entries after this load, so it returns false.
  return !m_entries.empty();
}

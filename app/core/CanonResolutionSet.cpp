/*
 * Keeps a camera model's resolutions as entries of size code, quality, width, height and label,
 * and offers them to consumers as a table of {position, label} rows ended by a null label. Entries
 * come either from a model-file section, read line by line by ParseLine and TakeField, or one at a
 * time from AddResolution, which makes the label from the size and a quality label. GetValues
 * builds the table again when it is empty or stale, and offers the default table while the set has
 * no entry. SaveToIni writes the entries back in the comma form ParseLine reads, keyed by
 * position.
 */
#include "app/core/CanonResolutionSet.h"

#include "app/core/RangeItem.h"
#include "platform/PrivateProfile.h"

#include <optional>
#include <string_view>

namespace {

// Labels are cut at the first character outside this set, so "640x480 Fine*" keeps "640x480 Fine".
bool IsLabelCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ';
}

// An unsigned decimal number after optional blanks, followed by a comma.
std::optional<std::uint32_t> TakeField(std::string_view& text) {
  // Leading blanks are skipped, so " 12," reads as 12.
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  // The value grows in 64 bits and is checked after each digit, so it cannot wrap: "4294967295,"
  // gives UINT32_MAX while "4294967296," fails.
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && text[digits] >= '0' && text[digits] <= '9'; ++digits) {
    value = value * 10 + static_cast<std::uint64_t>(text[digits] - '0');
    if (value > UINT32_MAX)
      return std::nullopt;
  }
  // At least one digit, then a comma right after it: "12" at the end of the text, or "12;", fails
  // and drops the whole line.
  if (digits == 0 || digits >= text.size() || text[digits] != ',')
    return std::nullopt;
  // Moves past the digits and the comma, so the next call starts at the next field.
  text.remove_prefix(digits + 1);
  return static_cast<std::uint32_t>(value);
}

// "<size code>,<quality>,<width>,<height>,<label>" after the "=".
std::optional<CCanonResolutionEntry> ParseLine(const std::string& line) {
  // Whatever precedes "=" (the position) is ignored; a line without "=" is read whole as fields.
  // "3=1,2,640,480,640x480 Fine" leaves "1,2,640,480,640x480 Fine".
  const std::size_t equals = line.find('=');
  std::string_view text(line);
  text.remove_prefix(equals == std::string::npos ? 0 : equals + 1);
  std::uint32_t fields[4] = {};
  // The four numbers in order: size code, quality, width, height; one bad field drops the line.
  for (std::uint32_t& field : fields) {
    const std::optional<std::uint32_t> value = TakeField(text);
    if (!value)
      return std::nullopt;
    field = *value;
  }
  std::size_t length = 0;
  // The label stops at kMaxLabel (100) characters or at the first character IsLabelCharacter
  // refuses.
  while (length < text.size() && length < CCanonResolutionSet::kMaxLabel && IsLabelCharacter(text[length]))
    ++length;
  // Blanks that end the label would not survive the file: the reader trims
  // its lines.
  while (length > 0 && text[length - 1] == ' ')
    --length;
  // A line such as "1,2,640,480,*" has no label left and is skipped.
  if (length == 0)
    return std::nullopt;
  return CCanonResolutionEntry{fields[0], fields[1], fields[2], fields[3],
                               std::string(text.substr(0, length))};
}

} // namespace

// The range starts at -1..-1; LoadFromIni returns at once for a null or empty file name, so the
// set then offers only the default table.
CCanonResolutionSet::CCanonResolutionSet(const char* file, const char* name, const Value* defaultTable)
    : m_defaultTable(defaultTable), m_name(name ? name : ""), m_range(-1, -1) {
  LoadFromIni(file);
}

CCanonResolutionSet::CCanonResolutionSet(const tarsel::platform::ProfileSnapshot& file, const char* name,
                                         const Value* defaultTable)
    : m_defaultTable(defaultTable), m_name(name ? name : ""), m_range(-1, -1) {
  LoadFrom(file);
}

CCanonResolutionSet::~CCanonResolutionSet() = default;

// Row ids are the positions 0..n-1, and labels point into the entries' own strings; the deque
// keeps those strings in place while entries are appended. With no entry the table stays empty so
// GetValues falls back to the default table.
void CCanonResolutionSet::BuildTable() {
  m_table.clear();
  m_tableStale = false;
  if (m_entries.empty())
    return;
  m_table.reserve(m_entries.size() + 1);
  std::int32_t position = 0;
  for (const CCanonResolutionEntry& entry : m_entries)
    m_table.push_back({position++, entry.label.c_str()});
  m_table.push_back({0, nullptr});
}

void CCanonResolutionSet::Clear() {
  m_table.clear();
  m_tableStale = false;
  m_entries.clear();
}

std::string CCanonResolutionSet::AddResolution(const SizeRecord& size, const Value* qualities,
                                               std::uint32_t quality) {
  // A null or empty quality label leaves the label as just the size: 640 by 480 with label "Fine"
  // gives "640x480 Fine", without it "640x480".
  const char* qualityLabel = tarsel::core::FindCapabilityLabel(qualities, static_cast<std::int32_t>(quality));
  // Without a quality label no blank follows the size: the file would lose it.
  std::string label = std::to_string(size.width) + "x" + std::to_string(size.height);
  if (qualityLabel && *qualityLabel)
    label += std::string(" ") + qualityLabel;
  m_entries.push_back({size.sizeCode, quality, size.width, size.height, label});
  // Stale only if a table was already built; an empty table is built by GetValues anyway.
  m_tableStale = !m_table.empty();
  return label;
}

const CCanonResolutionSet::Value* CCanonResolutionSet::GetValues() {
  if (m_table.empty() || m_tableStale)
    BuildTable();
  // The default table may itself be null, which GetValues then returns.
  return m_table.empty() ? m_defaultTable : m_table.data();
}

const CCanonResolutionEntry* CCanonResolutionSet::GetEntry(std::size_t position) const {
  // Positions in the built table are the deque indexes, so a row id from GetValues maps straight
  // to its entry.
  return position < m_entries.size() ? &m_entries[position] : nullptr;
}

bool CCanonResolutionSet::LoadFromIni(const char* file) {
  if (!file || !*file)
    return false;
  return LoadFrom(tarsel::platform::ProfileSnapshot(file));
}

bool CCanonResolutionSet::LoadFrom(const tarsel::platform::ProfileSnapshot& file) {
  // A missing or empty section keeps the current entries; otherwise they are replaced, and
  // unreadable lines are dropped, so positions close up and no longer match the file's keys.
  const std::vector<std::string> lines = file.section(m_name.c_str());
  if (!lines.empty()) {
    Clear();
    for (const std::string& line : lines)
      if (std::optional<CCanonResolutionEntry> entry = ParseLine(line))
        m_entries.push_back(std::move(*entry));
    BuildTable();
  }
  // The current range goes in as what to keep when the file has no range section.
  const CRangeItem range(file, m_name.c_str(), m_range);
  m_range = CRange(range.Min, range.Max);
  // True also when the entries kept are ones held before the load.
  return !m_entries.empty();
}

// Lines are joined by NUL characters and the list ends with a second NUL, the section format
// CRangeItem::SaveSet takes; keys are rewritten as 0..n-1, matching the ids GetValues gives.
void CCanonResolutionSet::SaveToIni(const char* file) {
  std::string lines;
  std::size_t position = 0;
  for (const CCanonResolutionEntry& entry : m_entries) {
    lines += std::to_string(position++) + "=" + std::to_string(entry.sizeCode) + "," +
             std::to_string(entry.quality) + "," + std::to_string(entry.width) + "," +
             std::to_string(entry.height) + "," + entry.label;
    lines += '\0';
  }
  lines += '\0';
  CRangeItem::SaveSet(file, m_name.c_str(), lines, m_range);
}

// A profile text's lines by the section they stand in, for fuzz targets whose
// oracle is "a write to one section keeps every other line byte for byte".
// Lines as LinesOf gives them; sections read here apart from the profile's
// own code, as the profile describes them: a NUL ends what is seen of a line,
// blanks (space, tab, CR, VT, FF) at its ends do not count, a line that then
// starts with "[" is a section's header, and the name is what stands before
// the first "]" (or the line's end), without its blanks; names compare
// without regard to ASCII case. Header only; any thread.
#pragma once

#include "platform/testsupport/LineChange.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <vector>

namespace tarsel::test {

inline bool SameProfileName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

inline std::string_view TrimProfileBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The section a header line names; none for another line.
inline std::optional<std::string_view> ProfileSectionHeader(std::string_view line) {
  const std::string_view text = TrimProfileBlanks(line.substr(0, line.find('\0')));
  if (text.empty() || text.front() != '[')
    return std::nullopt;
  const std::string_view inner = text.substr(1);
  return TrimProfileBlanks(inner.substr(0, inner.find(']')));
}

// The lines of `text` without those `drop(line, section, first)` names, where
// `section` is the name of the section the line is in (a header is in its own
// section) and `first` whether it is the first section of that name.
template <typename Drop> std::vector<std::string_view> LinesWithout(std::string_view text, Drop drop) {
  std::vector<std::string_view> kept;
  std::vector<std::string_view> seen;
  std::string_view section;
  bool first = false;
  for (const std::string_view line : LinesOf(text)) {
    if (const std::optional<std::string_view> header = ProfileSectionHeader(line)) {
      section = *header;
      first = std::none_of(seen.begin(), seen.end(),
                           [&](std::string_view s) { return SameProfileName(s, section); });
      seen.push_back(section);
    }
    if (!drop(line, section, first))
      kept.push_back(line);
  }
  return kept;
}

// The lines outside the first section named `app`.
inline std::vector<std::string_view> LinesOutsideSection(std::string_view text, std::string_view app) {
  return LinesWithout(text, [&](std::string_view, std::string_view section, bool first) {
    return first && SameProfileName(section, app);
  });
}

} // namespace tarsel::test

// The one place where two texts' lines differ, for fuzz targets whose oracle
// is "a write changes its own line and leaves every other line as it stood".
// Lines end at LF; one CR before it is not part of the line. Header only;
// any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tarsel::test {

inline std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// What is left of each side once the lines both share at their start and at
// their end are taken away: the lines `before` lost and the lines `after` got.
struct LineChange {
  std::vector<std::string_view> removed;
  std::vector<std::string_view> added;
  std::size_t at = 0; // index of the first line that differs
};

inline LineChange ChangeBetween(const std::vector<std::string_view>& before,
                                const std::vector<std::string_view>& after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t head = 0;
  while (head < shorter && before[head] == after[head])
    ++head;
  std::size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  LineChange change;
  change.at = head;
  change.removed.assign(before.begin() + static_cast<std::ptrdiff_t>(head),
                        before.end() - static_cast<std::ptrdiff_t>(tail));
  change.added.assign(after.begin() + static_cast<std::ptrdiff_t>(head),
                      after.end() - static_cast<std::ptrdiff_t>(tail));
  return change;
}

} // namespace tarsel::test

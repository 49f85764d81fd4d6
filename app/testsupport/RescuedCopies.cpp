/*
 * Pairs each visible file of a folder with its mark and keeps the file only when its byte count
 * equals the size the mark records, so a copy still being written is left out.
 */
#include "app/testsupport/RescuedCopies.h"

#include "platform/testsupport/TestSupport.h"

#include <charconv>
#include <filesystem>
#include <optional>

namespace tarsel::test {

namespace {

// The size on a mark's second line; none while the mark is missing.
std::optional<std::size_t> MarkedSize(const std::string& mark) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(mark, error))
    return std::nullopt;
  const std::string text = readFile(mark);
  const std::size_t line = text.find('\n');
  if (line == std::string::npos)
    return std::nullopt;
  std::size_t size = 0;
  const char* end = text.data() + text.size();
  // The size is the decimal number right after the first newline and must end in another newline:
  // "w\n12\n" gives 12, while "w\n12" or "w\nx\n" give none.
  const auto [at, failure] = std::from_chars(text.data() + line + 1, end, size);
  if (failure != std::errc() || at == text.data() + line + 1 || at == end || *at != '\n')
    return std::nullopt;
  return size;
}

} // namespace

std::map<std::string, std::string> wholeCopiesIn(const std::string& folder) {
  std::map<std::string, std::string> whole;
  for (auto& [name, bytes] : visibleFilesIn(folder)) {
    const std::optional<std::size_t> size = MarkedSize(folder + "/.rescued-not-told/" + name);
    // A file shorter or longer than its mark says is skipped.
    if (size && bytes.size() == *size)
      whole.emplace(name, std::move(bytes));
  }
  return whole;
}

} // namespace tarsel::test

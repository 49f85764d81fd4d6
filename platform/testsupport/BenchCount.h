// A measuring program's count argument read whole: a positive decimal number
// and nothing else. Header only; any thread.
#pragma once

#include <charconv>
#include <string>
#include <system_error>

namespace tarsel::test {

// Whether the text is a positive int; only then is it stored in value.
inline bool ParsePositive(const char* text, int& value) {
  const char* end = text + std::char_traits<char>::length(text);
  int read = 0;
  const auto [ptr, ec] = std::from_chars(text, end, read);
  if (ec != std::errc() || ptr != end || read < 1)
    return false;
  value = read;
  return true;
}

} // namespace tarsel::test

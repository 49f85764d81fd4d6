// Fuzz target of the registry hive text: any file contents parsed (problems
// are reported, never fatal), written back and parsed again. The second
// writing must hold the same keys, values and kept lines in the same order as
// the first, so a rewrite neither loses nor changes anything; only blank lines
// and the line of the empty root key may come and go. A value set in the
// first key then changes its own line (or adds one) and no other line.
#include "platform/reg/RegistryKeyNode.h"
#include "platform/reg/RegistryTextFormat.h"
#include "platform/testsupport/LineChange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace tarsel::reg;

namespace {

std::vector<std::string_view> contentLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty() && line != "[]")
      lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

void require(bool promise) {
  if (!promise)
    std::abort();
}

// Sets a value of the root's first sub-key and checks what the writing changed.
void checkValueWrite(RegistryKeyNode& root, const std::string& written) {
  if (root.subKeyCount() == 0)
    return;
  RegistryKeyNode& key = *root.findSubKey(root.subKeyAt(0).name());
  const bool existing = !key.values().empty();
  const RegistryValue old = existing ? key.values().front() : RegistryValue{"fuzz", 4, {}};
  key.setValue(old.name, 1, std::string("fuzz", 5));
  const std::string newLine = RegistryTextFormat::valueLine(*key.findValue(old.name));
  const std::string rewritten = RegistryTextFormat::write(root);
  const auto change =
      tarsel::test::ChangeBetween(tarsel::test::LinesOf(written), tarsel::test::LinesOf(rewritten));
  if (existing && RegistryTextFormat::valueLine(old) == newLine) {
    require(change.removed.empty() && change.added.empty());
    return;
  }
  require(change.added.size() == 1 && change.added[0] == newLine);
  require(change.removed.size() == (existing ? 1u : 0u));
  require(!existing || change.removed[0] == RegistryTextFormat::valueLine(old));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<RegistryParseIssue> issues;
  RegistryKeyNode root = RegistryTextFormat::parse(text, &issues);
  const std::string written = RegistryTextFormat::write(root);
  const std::string again = RegistryTextFormat::write(RegistryTextFormat::parse(written));
  require(contentLines(again) == contentLines(written));
  checkValueWrite(root, written);
  return 0;
}

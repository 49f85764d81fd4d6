// Fuzz target of the private-profile text: any file contents, looked up,
// listed and rewritten. A look-up must agree with the section's listed lines,
// and every rewrite, read again, must hold what it was asked to write. A key
// written changes its own line (or adds one) and no other; a key or section
// removed takes its own lines and no other; a section rewritten holds the new
// lines after its header, and every line outside it stays byte for byte.
#include "platform/ProfileText.h"
#include "platform/testsupport/LineChange.h"
#include "platform/testsupport/ProfileLines.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using tarsel::platform::ProfileText;
using tarsel::test::LinesOf;
using tarsel::test::LinesOutsideSection;
using tarsel::test::LinesWithout;
using tarsel::test::SameProfileName;

namespace {

void require(bool promise) {
  if (!promise)
    std::abort();
}

bool isEntryOf(std::string_view line, std::string_view key) {
  const ProfileText::Line info = ProfileText::classify(line);
  return info.kind == ProfileText::LineKind::Entry && SameProfileName(info.name, key);
}

// A key set to "fuzz": its line replaced when the section had the key, else
// one line added; every other line as it stood.
void checkKeyWrite(std::string_view before, std::string_view after, std::string_view key,
                   const std::optional<std::string>& listed) {
  const auto change = tarsel::test::ChangeBetween(LinesOf(before), LinesOf(after));
  const std::size_t replaced = listed ? 1 : 0;
  if (change.added.empty()) {
    require(listed == "fuzz" && change.removed.empty());
    return;
  }
  require(change.added.size() == 1 && change.removed.size() == replaced);
  const ProfileText::Line added = ProfileText::classify(change.added[0]);
  require(isEntryOf(change.added[0], key) && added.value == "fuzz");
  require(!listed || isEntryOf(change.removed[0], key));
}

// The first section `app` of `after` is its header from `before`, then
// `lines`, then the blank lines that ended it in `before`; every line outside
// that section is as it stood, byte for byte.
void checkSectionRewrite(std::string_view before, std::string_view after, std::string_view app,
                         const std::vector<std::string_view>& lines) {
  require(LinesOutsideSection(before, app) == LinesOutsideSection(after, app));
  const auto sectionOf = [&](std::string_view text) {
    return LinesWithout(text, [&](std::string_view, std::string_view section, bool first) {
      return !first || !SameProfileName(section, app);
    });
  };
  const std::vector<std::string_view> old = sectionOf(before);
  std::vector<std::string_view> wanted(old.begin(), old.begin() + 1);
  wanted.insert(wanted.end(), lines.begin(), lines.end());
  auto gap = old.end();
  while (gap - 1 != old.begin() && ProfileText::classify(*(gap - 1)).kind == ProfileText::LineKind::Blank)
    --gap;
  wanted.insert(wanted.end(), gap, old.end());
  require(sectionOf(after) == wanted);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const ProfileText text(bytes);
  std::string firstSection;
  std::string firstKey;
  text.forEachLine([&](const ProfileText::Line& line) {
    if (line.kind == ProfileText::LineKind::Section && firstSection.empty())
      firstSection = line.name;
    if (line.kind == ProfileText::LineKind::Entry && firstKey.empty())
      firstKey = line.name;
    return true;
  });
  if (firstSection.empty() || !ProfileText::validSectionName(firstSection))
    return 0;
  // The value looked up is the first entry of that key the section lists.
  std::optional<std::string> listed;
  const bool found = text.forEachLineOfSection(firstSection, [&](const ProfileText::Line& line) {
    if (!listed && line.kind == ProfileText::LineKind::Entry && SameProfileName(line.name, firstKey))
      listed = std::string(line.value);
    return true;
  });
  require(found);
  const auto looked = text.value(firstSection, firstKey);
  require(looked.has_value() == listed.has_value() && (!looked || *looked == *listed));

  const auto removed = text.withoutSection(firstSection);
  require(removed &&
          !ProfileText(*removed).forEachLineOfSection(firstSection, [](const auto&) { return true; }));
  require(LinesOf(*removed) == LinesWithout(bytes, [&](std::string_view, std::string_view section, bool) {
            return SameProfileName(section, firstSection);
          }));
  const auto keyRemoved = text.withoutKey(firstSection, firstKey);
  require(keyRemoved.has_value() == listed.has_value());
  if (keyRemoved) {
    require(!ProfileText(*keyRemoved).value(firstSection, firstKey));
    require(LinesOf(*keyRemoved) ==
            LinesWithout(bytes, [&](std::string_view line, std::string_view section, bool first) {
              return first && SameProfileName(section, firstSection) && isEntryOf(line, firstKey);
            }));
  }
  const std::string replacedText = text.withSectionReplaced(firstSection, {"a=1", "b=2"});
  const ProfileText replaced(replacedText);
  require(replaced.value(firstSection, "a") == "1" && replaced.value(firstSection, "b") == "2");
  checkSectionRewrite(bytes, replacedText, firstSection, {"a=1", "b=2"});
  if (!firstKey.empty() && ProfileText::validKey(firstKey)) {
    const std::string written = text.withKeySet(firstSection, firstKey, "fuzz");
    const auto read = ProfileText(written).value(firstSection, firstKey);
    require(read && *read == "fuzz");
    checkKeyWrite(bytes, written, firstKey, listed);
  }
  return 0;
}

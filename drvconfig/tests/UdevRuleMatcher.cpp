/*
 * Parses udev rule text into lines of keys and decides whether the rules give a SCSI generic node
 * a MODE, GROUP or TAG. The constructor stores each rule line as a list of keys. opens first
 * collects the node's folder and its parents, then walks the stored lines in order. It tests
 * SUBSYSTEM on the node itself and the parent keys on the collected chain, and follows a holding
 * GOTO to its LABEL.
 */
#include "UdevRuleMatcher.h"

#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

#include <fnmatch.h>

namespace tarsel::test {

namespace {

namespace fs = std::filesystem;

// Blanks, tabs and newlines at the end are dropped unless the pattern ends in a blank, so "DVD
// \n" matches "DVD". A value that is all blanks becomes empty, because npos + 1 wraps to 0.
bool matches(const std::string& pattern, std::string value) {
  if (pattern.empty() || pattern.back() != ' ')
    value.erase(value.find_last_not_of(" \n\t") + 1);
  return fnmatch(pattern.c_str(), value.c_str(), 0) == 0;
}

std::string subsystemOf(const fs::path& device) {
  std::error_code error;
  const fs::path link = fs::read_symlink(device / "subsystem", error);
  // A device without a subsystem link yields an empty name.
  return error ? std::string() : link.filename().string();
}

std::optional<std::string> attributeOf(const fs::path& device, const std::string& name) {
  std::error_code error;
  // No file means no value, so an ATTRS key fails on that device instead of matching empty text.
  if (!fs::is_regular_file(device / name, error))
    return std::nullopt;
  return readFile((device / name).string());
}

} // namespace

UdevRuleMatcher::UdevRuleMatcher(const std::string& rules) {
  // Matches one key: a name, an optional {attribute}, an operator and a quoted value, followed by
  // a comma or the line end.
  const std::regex key(R"re(\s*([A-Z]+)(?:\{(\w+)\})?(==|!=|\+=|=)"([^"]*)"\s*(,|$))re");
  std::istringstream text(rules);
  for (std::string line; std::getline(text, line);) {
    // Skipped lines are not stored, so the index of a stored line is what a GOTO's search counts.
    if (line.empty() || line[0] == '#')
      continue;
    std::vector<Key> keys;
    std::smatch found;
    for (auto at = line.cbegin(); at != line.cend(); at = found[0].second) {
      // match_continuous allows no gap between keys; on a failure, the keys read so far are still
      // kept.
      if (!std::regex_search(at, line.cend(), found, key, std::regex_constants::match_continuous)) {
        ADD_FAILURE() << "not udev keys: " << line;
        break;
      }
      keys.push_back({found[1], found[2], found[3], found[4]});
    }
    m_lines.push_back(keys);
  }
}

bool UdevRuleMatcher::opens(const std::string& sysfsRoot, const std::string& node) const {
  const fs::path root = fs::canonical(sysfsRoot);
  // canonical resolves the class link, so the chain runs through the real device folders.
  const fs::path device = fs::canonical(root / "class/scsi_generic" / node);
  std::vector<fs::path> chain;
  // The chain holds the node's folder and each parent up to, but excluding, the root;
  // has_relative_path stops the walk at "/".
  for (fs::path at = device; at != root && at.has_relative_path(); at = at.parent_path())
    chain.push_back(at);

  bool opened = false;
  for (std::size_t index = 0; index < m_lines.size(); ++index) {
    const std::vector<Key>& keys = m_lines[index];
    bool holds = true;
    std::vector<const Key*> parentKeys;
    const Key* jump = nullptr;
    bool grants = false;
    for (const Key& key : keys) {
      if (key.name == "SUBSYSTEM" && (key.op == "==" || key.op == "!="))
        holds = holds && matches(key.value, subsystemOf(device)) == (key.op == "==");
      else if ((key.name == "SUBSYSTEMS" || key.name == "ATTRS") && key.op == "==")
        parentKeys.push_back(&key);
      else if (key.name == "GOTO")
        jump = &key;
      else if (key.name == "MODE" || key.name == "GROUP" || key.name == "TAG")
        grants = true;
      else if (key.name != "LABEL")
        ADD_FAILURE() << "a key udev would read otherwise: " << key.name << key.op;
    }
    // All parent keys must hold on one and the same device in the chain; a match spread over two
    // devices does not count.
    if (!parentKeys.empty()) {
      bool oneDevice = false;
      for (const fs::path& parent : chain) {
        bool all = true;
        for (const Key* key : parentKeys) {
          const auto value = key->name == "SUBSYSTEMS" ? std::optional(subsystemOf(parent))
                                                       : attributeOf(parent, key->attribute);
          all = all && value && matches(key->value, *value);
        }
        oneDevice = oneDevice || all;
      }
      holds = holds && oneDevice;
    }
    if (!holds)
      continue;
    // Once a line grants, opened stays true; no later line can take it back.
    opened = opened || grants;
    if (jump) {
      std::size_t label = index + 1;
      // Only a line made of a single LABEL key with the GOTO's value counts as the target.
      while (label < m_lines.size() && !(m_lines[label].size() == 1 && m_lines[label][0].name == "LABEL" &&
                                         m_lines[label][0].value == jump->value))
        ++label;
      EXPECT_LT(label, m_lines.size()) << "no LABEL after the GOTO " << jump->value;
      // The loop's increment resumes right after the label. A missing label leaves index at the
      // end of the lines, which stops the walk.
      index = label;
    }
  }
  return opened;
}

} // namespace tarsel::test

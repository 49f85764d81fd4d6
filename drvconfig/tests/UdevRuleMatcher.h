// Which SCSI generic nodes of a sysfs tree a udev rule file opens, judged the
// way udev reads the file: lines in order, a GOTO jumps to its LABEL further
// down, SUBSYSTEM is the node's own, and all parent keys of one line
// (SUBSYSTEMS, ATTRS) must match on one device among the node and its
// parents; an attribute's value loses its trailing blanks unless the pattern
// ends in one, and patterns are shell globs. A line that does not read as
// udev keys, or a key it does not know, fails the test.
#pragma once

#include <string>
#include <vector>

namespace tarsel::test {

class UdevRuleMatcher {
public:
  explicit UdevRuleMatcher(const std::string& rules);

  // Whether the rules give class/scsi_generic/<node> of the tree a MODE,
  // GROUP or TAG.
  bool opens(const std::string& sysfsRoot, const std::string& node) const;

private:
  struct Key {
    std::string name;
    std::string attribute;
    std::string op;
    std::string value;
  };
  std::vector<std::vector<Key>> m_lines;
};

} // namespace tarsel::test

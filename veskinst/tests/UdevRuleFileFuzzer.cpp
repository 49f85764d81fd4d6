// Fuzz target of the udev rule writer, whose names end up in a rule that root
// installs: any list of names (each a length byte, then that many bytes) is
// written as the rule file, and each line of the file is read by udev's
// grammar (a comment, a blank line, or a rule of comma-separated keys
// KEY[{attribute}]OPERATOR"value", no backslash), by a reading of the
// target's own, not by the writer's code. The rule lines must be the file's
// fixed lines in their order, with between the camera label and the end label
// one model line per name that may stand in a rule: exactly a model line's
// five keys, its model value that name whole, with none of udev's pattern
// characters. So no name adds, drops or bends a key, starts a line, or
// matches another model.
#include "veskinst/UdevRuleFile.h"
#include "vesklib/VeskUsbDevices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool promise) {
  if (!promise)
    std::abort();
}

// A rule line's keys as `KEY{attribute}OP"value"`, read by udev's grammar;
// none when the line is no rule.
std::optional<std::vector<std::string>> readRule(std::string_view line) {
  std::vector<std::string> keys;
  std::size_t at = line.find_first_not_of(" \t");
  while (at != std::string_view::npos) {
    if (!keys.empty() && (line[at] != ',' || (at = line.find_first_not_of(" \t", at + 1)) == line.npos))
      return std::nullopt;
    const std::size_t name = at;
    while (at < line.size() && ((line[at] >= 'A' && line[at] <= 'Z') || line[at] == '_'))
      ++at;
    if (at == name)
      return std::nullopt;
    if (at < line.size() && line[at] == '{') {
      at = line.find('}', at);
      if (at == line.npos)
        return std::nullopt;
      ++at;
    }
    const std::size_t op = at;
    at = line.find_first_not_of("=!+-:", at);
    const std::string_view operators = line.substr(op, at - op);
    const bool known = operators == "==" || operators == "!=" || operators == "=" || operators == "+=" ||
                       operators == "-=" || operators == ":=";
    if (!known || at == line.npos || line[at] != '"' || (at = line.find('"', at + 1)) == line.npos)
      return std::nullopt;
    keys.emplace_back(line.substr(name, at + 1 - name));
    if (keys.back().find('\\') != std::string::npos)
      return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
  }
  return keys;
}

// The names a rule may hold, as the writer's header promises them.
bool mayStand(const std::string& name) {
  return name.size() >= 3 && name.size() <= 16 && name.front() != ' ' && name.back() != ' ' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return c >= 0x20 && c <= 0x7E && std::string_view("\"\\,*?[]|").find(c) == std::string_view::npos;
         });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < size; at += 1 + names.back().size())
    names.emplace_back(reinterpret_cast<const char*>(data) + at + 1,
                       std::min<std::size_t>(data[at] % 24, size - at - 1));

  // The rule lines the file must hold, each as its keys read back.
  std::vector<std::vector<std::string>> expected = {
      {"SUBSYSTEM!=\"scsi_generic\"", "GOTO=\"tarsel_vesk_end\""}};
  for (const tarsel::vesk::UsbDeviceKey& device : tarsel::vesk::kVeskUsbDevices)
    expected.push_back({"SUBSYSTEMS==\"usb\"", std::string("ATTRS{idVendor}==\"") + device.vendorId + "\"",
                        std::string("ATTRS{idProduct}==\"") + device.productId + "\"",
                        "GOTO=\"tarsel_vesk_camera\""});
  expected.push_back({"GOTO=\"tarsel_vesk_end\""});
  expected.push_back({"LABEL=\"tarsel_vesk_camera\""});
  std::vector<std::string> served;
  for (const std::string& name : names) {
    if (mayStand(name) && std::find(served.begin(), served.end(), name) == served.end()) {
      served.push_back(name);
      expected.push_back({"SUBSYSTEMS==\"scsi\"", "ATTRS{model}==\"" + name + "\"", "MODE=\"0660\"",
                          "GROUP=\"plugdev\"", "TAG+=\"uaccess\""});
    }
  }
  expected.push_back({"LABEL=\"tarsel_vesk_end\""});

  const std::string text = tarsel::veskinst::UdevRuleFile::text(names);
  require(!text.empty() && text.back() == '\n' && text.find_first_of(std::string("\r\0", 2)) == text.npos);
  std::vector<std::vector<std::string>> rules;
  for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    const std::string_view line(text.data() + start, end - start);
    if (line.find_first_not_of(" \t") == line.npos || line[line.find_first_not_of(" \t")] == '#')
      continue;
    const std::optional<std::vector<std::string>> keys = readRule(line);
    require(keys.has_value());
    rules.push_back(*keys);
  }
  require(rules == expected);
  return 0;
}

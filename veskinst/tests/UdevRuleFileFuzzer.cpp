// Fuzz target of the udev rule writer, whose names end up in a rule that root
// installs: any list of names (each a length byte, then that many bytes) is
// written as the rule file, and each line of the file is read by udev's own
// grammar (comments, blank lines, and rules of comma-separated keys
// KEY[{attribute}]OPERATOR"value"), by a reading of the target's own, not by
// the writer's code. Every rule line must be one of the file's fixed lines or
// a model line whose keys are exactly the five a model line has, its model
// value one of the names given, whole and free of udev's pattern characters:
// no name adds, drops or bends a key, starts a line, or matches another model.
#include "veskinst/UdevRuleFile.h"
#include "vesklib/VeskUsbDevices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using tarsel::veskinst::UdevRuleFile;

namespace {

void require(bool promise) {
  if (!promise)
    std::abort();
}

struct Key {
  std::string name;      // "ATTRS"
  std::string attribute; // "model", or empty
  std::string op;        // "==", "!=", "=", "+=", "-=", ":="
  std::string value;
};

bool isKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || c == '_';
}

// The keys of one rule line by udev's grammar; none when the line is not one.
std::optional<std::vector<Key>> readRule(std::string_view line) {
  std::vector<Key> keys;
  std::size_t at = 0;
  const auto skipBlanks = [&] {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
      ++at;
  };
  for (;;) {
    skipBlanks();
    if (at == line.size())
      return keys.empty() ? std::nullopt : std::optional(keys);
    if (!keys.empty()) {
      if (line[at] != ',')
        return std::nullopt;
      ++at;
      skipBlanks();
    }
    Key key;
    while (at < line.size() && isKeyChar(line[at]))
      key.name += line[at++];
    if (key.name.empty())
      return std::nullopt;
    if (at < line.size() && line[at] == '{') {
      const std::size_t close = line.find('}', at);
      if (close == std::string_view::npos)
        return std::nullopt;
      key.attribute = line.substr(at + 1, close - at - 1);
      at = close + 1;
    }
    for (const std::string_view op : {"==", "!=", "+=", "-=", ":=", "="}) {
      if (line.substr(at, op.size()) == op) {
        key.op = op;
        at += op.size();
        break;
      }
    }
    if (key.op.empty() || at == line.size() || line[at] != '"')
      return std::nullopt;
    const std::size_t close = line.find('"', at + 1);
    if (close == std::string_view::npos)
      return std::nullopt;
    key.value = line.substr(at + 1, close - at - 1);
    // A backslash would escape the quote or the line's end.
    if (key.value.find('\\') != std::string::npos)
      return std::nullopt;
    at = close + 1;
    keys.push_back(key);
  }
}

bool isKey(const Key& key, std::string_view name, std::string_view attribute, std::string_view op,
           std::string_view value) {
  return key.name == name && key.attribute == attribute && key.op == op && key.value == value;
}

// The names a rule may hold, as the header of the writer promises them.
bool mayStand(const std::string& name) {
  if (name.size() < 3 || name.size() > 16 || name.front() == ' ' || name.back() == ' ')
    return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || std::string_view("\"\\,*?[]|").find(c) != std::string_view::npos)
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < size;) {
    const std::size_t length = std::min<std::size_t>(data[at] % 24, size - at - 1);
    names.emplace_back(reinterpret_cast<const char*>(data) + at + 1, length);
    at += 1 + length;
  }
  const std::string text = UdevRuleFile::text(names);
  require(!text.empty() && text.back() == '\n');

  std::vector<std::string> models;
  std::size_t usbLines = 0;
  bool inModels = false;
  bool ended = false;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    require(line.find('\r') == std::string_view::npos && line.find('\0') == std::string_view::npos);
    require(!ended);
    if (line.empty() || line.front() == '#') {
      require(!inModels);
      continue;
    }
    const std::optional<std::vector<Key>> keys = readRule(line);
    require(keys.has_value());
    const std::vector<Key>& k = *keys;
    if (inModels && k.size() == 5) {
      require(isKey(k[0], "SUBSYSTEMS", "", "==", "scsi") && k[1].name == "ATTRS" &&
              k[1].attribute == "model" && k[1].op == "==" && isKey(k[2], "MODE", "", "=", "0660") &&
              isKey(k[3], "GROUP", "", "=", "plugdev") && isKey(k[4], "TAG", "", "+=", "uaccess"));
      require(mayStand(k[1].value) && std::find(names.begin(), names.end(), k[1].value) != names.end());
      require(std::find(models.begin(), models.end(), k[1].value) == models.end());
      models.push_back(k[1].value);
      continue;
    }
    require(k.size() <= 4);
    if (k.size() == 1 && isKey(k[0], "LABEL", "", "=", "tarsel_vesk_end")) {
      require(inModels);
      ended = true;
    } else if (k.size() == 1 && isKey(k[0], "LABEL", "", "=", "tarsel_vesk_camera")) {
      require(!inModels && usbLines == std::size(tarsel::vesk::kVeskUsbDevices));
      inModels = true;
    } else if (k.size() == 4) {
      require(usbLines < std::size(tarsel::vesk::kVeskUsbDevices));
      const tarsel::vesk::UsbDeviceKey& device = tarsel::vesk::kVeskUsbDevices[usbLines];
      require(!inModels && isKey(k[0], "SUBSYSTEMS", "", "==", "usb") &&
              isKey(k[1], "ATTRS", "idVendor", "==", device.vendorId) &&
              isKey(k[2], "ATTRS", "idProduct", "==", device.productId) &&
              isKey(k[3], "GOTO", "", "=", "tarsel_vesk_camera"));
      ++usbLines;
    } else {
      require(!inModels && ((k.size() == 2 && isKey(k[0], "SUBSYSTEM", "", "!=", "scsi_generic") &&
                             isKey(k[1], "GOTO", "", "=", "tarsel_vesk_end")) ||
                            (k.size() == 1 && isKey(k[0], "GOTO", "", "=", "tarsel_vesk_end"))));
    }
  }
  require(ended);
  // Every name that may stand in a rule has its line; no other has one.
  for (const std::string& name : names)
    require(mayStand(name) == (std::find(models.begin(), models.end(), name) != models.end()));
  return 0;
}

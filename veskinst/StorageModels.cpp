#include "veskinst/StorageModels.h"

#include "vesklib/VeskUsbDevices.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tarsel::veskinst {

namespace {

constexpr std::size_t kMaxModelText = 256;
// A bound on the folder walk: sysfs is the kernel's, the root a parameter.
constexpr std::size_t kMaxBlockDevices = 4096;
// sysfs device paths are a few levels deep; a bound all the same.
constexpr int kMaxParentLevels = 64;

// A sysfs attribute's text, at most kMaxModelText bytes, without the blanks,
// line end and NUL bytes at its end; empty when it cannot be read.
std::string attribute(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::string text(kMaxModelText, '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
  text.erase(text.find_last_not_of(std::string_view(" \n\t\r\0", 5)) + 1);
  return text;
}

// Whether the nearest USB device (a folder with idVendor) above `device`,
// inside the sysfs tree, is one of the family's.
bool onVeskUsbDevice(const std::filesystem::path& device, const std::filesystem::path& root) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(device, error);
  if (error)
    return false;
  for (int level = 0; level < kMaxParentLevels; ++level) {
    const auto [rootEnd, folderEnd] = std::mismatch(root.begin(), root.end(), folder.begin(), folder.end());
    if (rootEnd != root.end() || folderEnd == folder.end())
      return false; // left the tree, or reached its root
    if (std::filesystem::exists(folder / "idVendor", error)) {
      const std::string vendor = attribute(folder / "idVendor");
      const std::string product = attribute(folder / "idProduct");
      return std::any_of(
          std::begin(vesk::kVeskUsbDevices), std::end(vesk::kVeskUsbDevices),
          [&](const vesk::UsbDeviceKey& key) { return vendor == key.vendorId && product == key.productId; });
    }
    folder = folder.parent_path();
  }
  return false;
}

} // namespace

std::vector<std::string> StorageModels::read(const std::string& sysfsRoot) {
  std::vector<std::string> models;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(sysfsRoot, error);
  if (error)
    return models;
  std::filesystem::directory_iterator devices(root / "class/block", error);
  std::size_t seen = 0;
  for (; !error && devices != std::filesystem::directory_iterator() && seen < kMaxBlockDevices;
       devices.increment(error), ++seen) {
    const std::filesystem::path device = devices->path() / "device";
    const std::string model = attribute(device / "model");
    if (!model.empty() && std::find(models.begin(), models.end(), model) == models.end() &&
        !onVeskUsbDevice(device, root))
      models.push_back(model);
  }
  return models;
}

} // namespace tarsel::veskinst

#include "veskinst/StorageModels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace tarsel::veskinst {

namespace {

constexpr std::size_t kMaxModelText = 256;
// A bound on the folder walk: sysfs is the kernel's, the root a parameter.
constexpr std::size_t kMaxBlockDevices = 4096;

} // namespace

std::vector<std::string> StorageModels::read(const std::string& sysfsRoot) {
  std::vector<std::string> models;
  std::error_code error;
  std::filesystem::directory_iterator devices(sysfsRoot + "/class/block", error);
  std::size_t seen = 0;
  for (; !error && devices != std::filesystem::directory_iterator() && seen < kMaxBlockDevices;
       devices.increment(error), ++seen) {
    std::ifstream file(devices->path() / "device" / "model", std::ios::binary);
    std::string model(kMaxModelText, '\0');
    file.read(model.data(), static_cast<std::streamsize>(model.size()));
    model.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    model.erase(model.find_last_not_of(std::string_view(" \n\t\r\0", 5)) + 1);
    if (!model.empty() && std::find(models.begin(), models.end(), model) == models.end())
      models.push_back(model);
  }
  return models;
}

} // namespace tarsel::veskinst

#include "app/saving/RescueCopies.h"

#include "env/ErrorReport.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarsel::saving {

RescueCopies::RescueCopies(RescueFolder folder) : m_folder(std::move(folder)) {}

bool RescueCopies::Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name) {
  if (!picture)
    return false;
  if (Has(picture))
    return true;
  std::string path = m_folder.Rescue(*picture, cameraName, name);
  if (path.empty())
    return false;
  m_copies.push_back({CRefPtr<IPictureFromCamera>(picture), std::move(path)});
  return true;
}

bool RescueCopies::Has(IPictureFromCamera* picture) const {
  return std::any_of(m_copies.begin(), m_copies.end(),
                     [picture](const Copy& copy) { return copy.picture.get() == picture; });
}

void RescueCopies::Remove(const Copy& copy) {
  if (RescueFolder::Remove(copy.path))
    WriteErrorInfo(
        ("The rescued copy \"" + copy.path + "\" was removed: its picture was saved or discarded.").c_str());
}

void RescueCopies::Discard(IPictureFromCamera* picture) {
  const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                  [picture](const Copy& copy) { return copy.picture.get() == picture; });
  if (found == m_copies.end())
    return;
  const Copy copy = std::move(*found);
  m_copies.erase(found);
  Remove(copy);
}

void RescueCopies::DiscardAll() {
  for (const Copy& copy : std::exchange(m_copies, {}))
    Remove(copy);
}

std::vector<std::string> RescueCopies::LeaveAll(bool told) {
  std::vector<std::string> folders;
  for (const Copy& copy : std::exchange(m_copies, {})) {
    if (told)
      RescueFolder::Told(copy.path);
    std::string folder = std::filesystem::path(copy.path).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  return folders;
}

} // namespace tarsel::saving

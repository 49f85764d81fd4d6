#include "app/saving/RescueCopies.h"

#include "app/saving/RescueWriter.h"
#include "env/ErrorReport.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarsel::saving {

RescueCopies::RescueCopies(RescueFolder folder) : m_folder(std::move(folder)) {}

RescueCopies::~RescueCopies() = default;

RescueCopies::Copy* RescueCopies::Find(IPictureFromCamera* picture) {
  const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                  [picture](const Copy& copy) { return copy.picture.get() == picture; });
  return found == m_copies.end() ? nullptr : &*found;
}

RescueWriter& RescueCopies::Writer() {
  if (!m_writer)
    m_writer = std::make_unique<RescueWriter>(m_folder, this);
  return *m_writer;
}

void RescueCopies::KeepAhead(IPictureFromCamera* picture, const std::string& cameraName,
                             const std::string& name) {
  if (!picture || Find(picture))
    return;
  Copy copy{++m_lastId, CRefPtr<IPictureFromCamera>(picture), {}, false};
  Writer().Queue({copy.id, picture->GetDataSnapshot(), cameraName, name});
  m_copies.push_back(std::move(copy));
}

bool RescueCopies::Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name) {
  if (!picture)
    return false;
  if (const Copy* copy = Find(picture)) {
    if (!copy->file.written() && !copy->failed)
      WaitForDisk();
    if (Has(picture))
      return true;
    std::erase_if(m_copies, [picture](const Copy& failed) { return failed.picture.get() == picture; });
  }
  RescuedFile file = m_folder.Rescue(*picture, cameraName, name);
  if (!file.written())
    return false;
  m_copies.push_back({++m_lastId, CRefPtr<IPictureFromCamera>(picture), std::move(file), false});
  return true;
}

bool RescueCopies::Has(IPictureFromCamera* picture) const {
  return std::any_of(m_copies.begin(), m_copies.end(), [picture](const Copy& copy) {
    return copy.picture.get() == picture && copy.file.written();
  });
}

void RescueCopies::Drop(const Copy& copy) {
  if (!copy.file.written()) {
    if (!copy.failed)
      Writer().GiveUp(copy.id);
    return;
  }
  // The window is going: what its writer cannot do any more is done here.
  if (!Writer().QueueRemoval(copy.file))
    RescueFolder::Remove(copy.file);
}

void RescueCopies::Discard(IPictureFromCamera* picture) {
  if (const Copy* copy = Find(picture))
    Drop(*copy);
  std::erase_if(m_copies, [picture](const Copy& copy) { return copy.picture.get() == picture; });
}

void RescueCopies::DiscardAll() {
  for (const Copy& copy : std::exchange(m_copies, {}))
    Drop(copy);
}

void RescueCopies::WaitForDisk() {
  if (!m_writer)
    return;
  m_writer->WaitIdle();
  TakeResults();
}

void RescueCopies::TakeResults() {
  if (!m_writer)
    return;
  for (RescueWriter::Result& result : m_writer->TakeResults()) {
    // A copy that could not be written is tried again by the next Keep.
    const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                    [&](const Copy& copy) { return copy.id == result.id; });
    if (found == m_copies.end())
      continue;
    found->failed = !result.file.written();
    found->file = std::move(result.file);
  }
}

bool RescueCopies::event(QEvent* event) {
  if (event->type() != RescueWriter::EventType())
    return QObject::event(event);
  try {
    TakeResults();
  } catch (...) {
    WriteErrorInfo("The rescued copies' results could not be taken: out of memory.");
  }
  return true;
}

std::vector<std::string> RescueCopies::LeaveAll(bool told) {
  WaitForDisk();
  std::vector<std::string> folders;
  for (const Copy& copy : std::exchange(m_copies, {})) {
    if (!copy.file.written())
      continue;
    if (told)
      RescueFolder::Told(copy.file.path);
    std::string folder = std::filesystem::path(copy.file.path).parent_path().string();
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  return folders;
}

} // namespace tarsel::saving

#include "app/saving/RescueCopies.h"

#include "app/saving/RescueWriter.h"
#include "env/ErrorReport.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarsel::saving {

RescueCopies::RescueCopies(RescueFolder folder) : m_folder(std::move(folder)) {}

RescueCopies::~RescueCopies() {
  if (!m_writer)
    return;
  m_writer->Finish();
  TakeResults();
}

RescueCopies::Copy* RescueCopies::Find(IPictureFromCamera* picture) {
  const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                  [picture](const Copy& copy) { return copy.picture.get() == picture; });
  return found == m_copies.end() ? nullptr : &*found;
}

void RescueCopies::KeepAhead(IPictureFromCamera* picture, const std::string& cameraName,
                             const std::string& name) {
  if (!picture)
    return;
  if (Copy* copy = Find(picture)) {
    // Discarded while being written, and wanted again: it stays.
    copy->unwanted = false;
    return;
  }
  if (!m_writer)
    m_writer = std::make_unique<RescueWriter>(m_folder, this);
  Copy copy{++m_lastId, CRefPtr<IPictureFromCamera>(picture), {}, false, false};
  m_writer->Queue({copy.id, picture->GetDataSnapshot(), cameraName, name});
  m_copies.push_back(std::move(copy));
}

bool RescueCopies::Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name) {
  if (!picture)
    return false;
  if (Copy* copy = Find(picture)) {
    copy->unwanted = false;
    if (!copy->file.written() && !copy->failed)
      Settle();
    if (Has(picture))
      return true;
    std::erase_if(m_copies, [picture](const Copy& failed) { return failed.picture.get() == picture; });
  }
  RescuedFile file = m_folder.Rescue(*picture, cameraName, name);
  if (!file.written())
    return false;
  m_copies.push_back({++m_lastId, CRefPtr<IPictureFromCamera>(picture), std::move(file), false, false});
  return true;
}

bool RescueCopies::Has(IPictureFromCamera* picture) const {
  return std::any_of(m_copies.begin(), m_copies.end(), [picture](const Copy& copy) {
    return copy.picture.get() == picture && copy.file.written() && !copy.unwanted;
  });
}

void RescueCopies::Remove(const RescuedFile& file) {
  if (RescueFolder::Remove(file))
    WriteErrorInfo(
        ("The rescued copy \"" + file.path + "\" was removed: its picture was saved or discarded.").c_str());
}

// Removes the copy, or its write that has not begun, and clears its picture;
// a copy being written goes once it is whole.
void RescueCopies::Drop(Copy& copy) {
  if (copy.file.written())
    Remove(copy.file);
  if (copy.file.written() || copy.failed || (m_writer && m_writer->Cancel(copy.id)))
    copy.picture = {};
  else
    copy.unwanted = true;
}

void RescueCopies::Discard(IPictureFromCamera* picture) {
  if (Copy* copy = Find(picture))
    Drop(*copy);
  std::erase_if(m_copies, [](const Copy& copy) { return !copy.picture; });
}

void RescueCopies::DiscardAll() {
  for (Copy& copy : m_copies)
    Drop(copy);
  std::erase_if(m_copies, [](const Copy& copy) { return !copy.picture; });
}

void RescueCopies::Settle() {
  if (!m_writer)
    return;
  m_writer->WaitIdle();
  TakeResults();
}

void RescueCopies::TakeResults() {
  if (!m_writer)
    return;
  for (RescueWriter::Result& result : m_writer->TakeResults()) {
    const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                    [&](const Copy& copy) { return copy.id == result.id; });
    if (found == m_copies.end())
      continue;
    // A copy given up while it was written goes now that it is whole; one
    // that could not be written is tried again by the next Keep.
    if (found->unwanted) {
      if (result.file.written())
        Remove(result.file);
      m_copies.erase(found);
      continue;
    }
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
  Settle();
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

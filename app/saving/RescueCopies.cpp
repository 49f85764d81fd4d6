/*
 * Tracks one window's rescue copies in m_copies, by picture and id. Writer creates the writer
 * lazily and opens the shared arrivals on it. The writer does the disk work on its own thread and
 * posts events. TakeResults files each result under its copy, or in m_arrived when no followed
 * copy has that id. Adopt moves an arrival's id, and any result already waiting in m_arrived, into
 * m_copies. Keep and LeaveAll wait for the writer; Ensure then writes again any copy that is
 * missing or changed. Discard and DiscardAll hand removals to the writer.
 */
#include "app/saving/RescueCopies.h"

#include "app/saving/RescueArrivals.h"
#include "app/saving/RescueWriter.h"
#include "env/ErrorReport.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarsel::saving {

RescueCopies::RescueCopies(RescueFolder folder)
    : m_folder(std::move(folder)), m_arrivals(std::make_shared<RescueArrivals>()) {}

// The destructor body runs before the members are destroyed, so Close happens while m_writer still
// exists and no arrival can reach a deleted writer.
RescueCopies::~RescueCopies() {
  // A worker that outlives the window queues nothing more.
  m_arrivals->Close();
}

RescueCopies::Copy* RescueCopies::Find(IPictureFromCamera* picture) {
  const auto found = std::find_if(m_copies.begin(), m_copies.end(),
                                  [picture](const Copy& copy) { return copy.picture.get() == picture; });
  return found == m_copies.end() ? nullptr : &*found;
}

RescueWriter& RescueCopies::Writer() {
  // Arrivals are opened only here, so pictures that arrive before the first Writer call are not
  // queued.
  if (!m_writer) {
    m_writer = std::make_unique<RescueWriter>(m_folder, this);
    m_arrivals->Open(m_writer.get());
  }
  return *m_writer;
}

std::function<void(IPictureFromCamera&)> RescueCopies::ArrivalHandler() {
  Writer();
  // The handler holds only a weak reference, so once nothing owns the arrivals any more, calling
  // it does nothing.
  return [arrivals = std::weak_ptr<RescueArrivals>(m_arrivals)](IPictureFromCamera& picture) {
    if (const std::shared_ptr<RescueArrivals> open = arrivals.lock())
      open->Arrive(picture);
  };
}

void RescueCopies::ExpectArrival(const std::string& cameraName, std::uint32_t number, std::int32_t digits) {
  m_arrivals->Expect(cameraName, number, digits);
}

void RescueCopies::Adopt(IPictureFromCamera* picture, const std::string& cameraName) {
  // A picture already followed keeps its copy, and without a queued arrival there is nothing to
  // take over.
  if (!picture || Find(picture))
    return;
  const std::optional<std::uint64_t> id = m_arrivals->Take(picture);
  if (!id)
    return;
  Copy copy{*id, CRefPtr<IPictureFromCamera>(picture), {}, false, cameraName};
  const auto done =
      std::find_if(m_arrived.begin(), m_arrived.end(), [&](const Copy& result) { return result.id == *id; });
  // The arrival's result may have come in before the picture reached the window; moving it across
  // keeps the picture from being written twice.
  if (done != m_arrived.end()) {
    copy.file = std::move(done->file);
    copy.failed = done->failed;
    m_arrived.erase(done);
  }
  m_copies.push_back(std::move(copy));
}

void RescueCopies::KeepAhead(IPictureFromCamera* picture, const std::string& cameraName,
                             const std::string& name, bool leftBehind) {
  if (!picture)
    return;
  Adopt(picture, cameraName);
  if (Copy* copy = Find(picture)) {
    // leftBehind can only be switched on here; a later call with false leaves it set.
    copy->leftBehind = copy->leftBehind || leftBehind;
    if (copy->leftBehind && copy->file.written())
      LogLeft(*copy);
    return;
  }
  // With no copy yet, one is queued under a fresh id and followed at once, so its result finds it
  // in m_copies.
  Copy copy{m_arrivals->NextId(), CRefPtr<IPictureFromCamera>(picture), {}, false, cameraName};
  copy.leftBehind = leftBehind;
  Writer().Queue({copy.id, picture->GetDataSnapshot(), cameraName, name});
  m_copies.push_back(std::move(copy));
}

void RescueCopies::LogLeft(Copy& copy) {
  // logged limits the log to one entry per copy, until Ensure replaces the file and clears it.
  if (std::exchange(copy.logged, true))
    return;
  RescueFolder::LogLeftBehind(copy.file, copy.cameraName, copy.leftBehind);
}

bool RescueCopies::Ensure(Copy& copy, const std::string& name, bool leave) {
  // The old file name is taken before any reset, so a rewrite without a given name keeps that
  // name.
  const std::string previous = std::filesystem::path(copy.file.path).filename().string();
  if (copy.file.written() && !RescueFolder::Unchanged(copy.file)) {
    WriteErrorInfo(("\"" + copy.file.path +
                    "\" is no longer the rescued copy written there; its picture is written again.")
                       .c_str());
    RescueFolder::Told(copy.file.path);
    copy.file = {};
    copy.logged = false;
  }
  if (!copy.file.written() && copy.picture) {
    // Its flushes follow on the writer's flusher: no end waits for them.
    copy.file = m_folder.Rescue(copy.picture->GetDataSnapshot(), copy.cameraName,
                                name.empty() ? previous : name, true, &Writer().Flusher());
    copy.failed = !copy.file.written();
  }
  if (!copy.file.written())
    return false;
  if (leave)
    LogLeft(copy);
  return true;
}

bool RescueCopies::Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name,
                        bool leave) {
  if (!picture)
    return false;
  Adopt(picture, cameraName);
  Copy* copy = Find(picture);
  // A copy still being written (no file, not failed) is waited for instead of being written a
  // second time. A failed copy goes straight to Ensure for another try.
  if (copy && !copy->file.written() && !copy->failed) {
    WaitForDisk();
    copy = Find(picture);
  }
  if (!copy) {
    // With no copy at all, an entry with a fresh id and an empty file is added, so Ensure writes
    // it now on this thread.
    m_copies.push_back({m_arrivals->NextId(), CRefPtr<IPictureFromCamera>(picture), {}, false, cameraName});
    copy = &m_copies.back();
  }
  return Ensure(*copy, name, leave);
}

bool RescueCopies::Has(IPictureFromCamera* picture) const {
  return std::any_of(m_copies.begin(), m_copies.end(), [picture](const Copy& copy) {
    return copy.picture.get() == picture && RescueFolder::Unchanged(copy.file);
  });
}

void RescueCopies::Drop(const Copy& copy) {
  // A copy not written yet has its pending write given up; a failed copy has nothing on disk to
  // remove.
  if (!copy.file.written()) {
    if (!copy.failed)
      Writer().GiveUp(copy.id);
    return;
  }
  // The window is going: what its writer cannot do any more is done here.
  if (!Writer().QueueRemoval(copy.file)) {
    Writer().Flusher().Forget(copy.file);
    RescueFolder::Remove(copy.file);
  }
}

void RescueCopies::Discard(IPictureFromCamera* picture) {
  // Adopting first means a copy queued as the picture arrived is dropped too.
  Adopt(picture, {});
  if (const Copy* copy = Find(picture))
    Drop(*copy);
  std::erase_if(m_copies, [picture](const Copy& copy) { return copy.picture.get() == picture; });
}

void RescueCopies::DiscardAll() {
  // m_copies is emptied before the drops run.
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
    Copy* copy = found != m_copies.end() ? &*found : nullptr;
    if (!copy) {
      // A copy queued as its picture arrived: the window takes it over later.
      m_arrived.push_back({result.id, {}, {}, false, {}});
      copy = &m_arrived.back();
    }
    // failed is set from the result, so Keep does not wait again for a write that already failed.
    copy->failed = !result.file.written();
    copy->file = std::move(result.file);
    if (copy->leftBehind && copy->file.written())
      LogLeft(*copy);
  }
}

bool RescueCopies::event(QEvent* event) {
  if (event->type() != RescueWriter::EventType())
    return QObject::event(event);
  // Exceptions stop here, so nothing escapes into the event loop that delivered the posted event.
  try {
    TakeResults();
  } catch (...) {
    WriteErrorInfo("The rescued copies' results could not be taken: out of memory.");
  }
  return true;
}

std::vector<std::string> RescueCopies::LeaveAll(bool told) {
  // Waiting first places every finished result in m_copies or m_arrived before any copy is left.
  WaitForDisk();
  // Copies of pictures that arrived but never reached the window stay too.
  m_arrivals->ForgetAll();
  std::vector<Copy> left = std::exchange(m_copies, {});
  for (Copy& arrived : std::exchange(m_arrived, {}))
    left.push_back(std::move(arrived));
  std::vector<std::string> folders;
  for (Copy& copy : left) {
    // A copy that cannot be written now is skipped, and no folder is reported for it.
    if (!Ensure(copy, {}, true))
      continue;
    if (told)
      RescueFolder::Told(copy.file.path);
    std::string folder = std::filesystem::path(copy.file.path).parent_path().string();
    // Two copies in the same folder report that folder once, in the order it was first seen.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  return folders;
}

} // namespace tarsel::saving

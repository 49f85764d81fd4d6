/*
 * Queues a rescue copy the moment a picture arrives, with every call serialized on one mutex. Open
 * and Close set the writer. Expect sets the name and number the next arrival gets. Arrive queues
 * the copy and records the picture with its id. Take hands that id to the window once and removes
 * the record.
 */
#include "app/saving/RescueArrivals.h"

#include "app/saving/RescueFolder.h"
#include "app/saving/RescueWriter.h"
#include "env/ErrorReport.h"

#include <algorithm>

namespace tarsel::saving {

void RescueArrivals::Open(RescueWriter* writer) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_writer = writer;
}

void RescueArrivals::Close() {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_writer = nullptr;
}

void RescueArrivals::Expect(std::string cameraName, std::uint32_t number, std::int32_t digits) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_cameraName = std::move(cameraName);
  m_number = number;
  m_digits = digits;
  m_expected = true;
}

void RescueArrivals::Arrive(IPictureFromCamera& picture) {
  try {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_writer || !m_expected)
      return;
    // Ids come from an atomic counter, so the window's own NextId calls made outside this lock
    // never get the same id.
    const std::uint64_t id = NextId();
    RescueWriter::Job job{id, picture.GetDataSnapshot(), m_cameraName,
                          RescueFolder::NameFor(picture, m_cameraName, m_number, m_digits)};
    // Until the window says otherwise, the pictures after it take the numbers after it.
    ++m_number;
    // The picture is recorded before queueing; if the writer refuses the job, the record is popped
    // again, so Take finds no id for a job that was never queued.
    m_arrived.emplace_back(CRefPtr<IPictureFromCamera>(&picture), id);
    if (!m_writer->Queue(std::move(job)))
      m_arrived.pop_back();
  } catch (...) {
    WriteErrorInfo("The copy of a picture that arrived could not be queued: out of memory. It is written "
                   "once the picture is in its window.");
  }
}

std::optional<std::uint64_t> RescueArrivals::Take(const IPictureFromCamera* picture) {
  const std::lock_guard<std::mutex> guard(m_lock);
  const auto found = std::find_if(m_arrived.begin(), m_arrived.end(),
                                  [picture](const auto& arrived) { return arrived.first.get() == picture; });
  if (found == m_arrived.end())
    return std::nullopt;
  const std::uint64_t id = found->second;
  m_arrived.erase(found);
  return id;
}

void RescueArrivals::ForgetAll() {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_arrived.clear();
}

} // namespace tarsel::saving

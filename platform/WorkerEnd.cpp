#include "platform/WorkerEnd.h"

#include <atomic>

namespace tarsel::platform {

namespace {

// Never reset: a thread left running may run until the process ends.
std::atomic<bool> g_anyLeftRunning{false};

} // namespace

void WorkerEnd::Finished() {
  // Notified under the lock: once the owner sees the end it may join and
  // let this object go.
  const std::lock_guard<std::mutex> guard(m_lock);
  m_finished = true;
  m_changed.notify_all();
}

bool WorkerEnd::WaitUntil(Deadline deadline) {
  std::unique_lock<std::mutex> lock(m_lock);
  return m_changed.wait_until(lock, deadline, [this] { return m_finished; });
}

bool WorkerEnd::AnyLeftRunning() {
  return g_anyLeftRunning.load();
}

void WorkerEnd::RecordLeftRunning() {
  g_anyLeftRunning.store(true);
}

} // namespace tarsel::platform

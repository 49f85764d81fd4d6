#include "app/main/EndDeadline.h"

#include "env/ErrorReport.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace tarsel::program {

EndDeadline::EndDeadline(std::chrono::milliseconds limit) : m_limit(limit) {}

EndDeadline::~EndDeadline() {
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    m_done = true;
  }
  m_ended.notify_all();
  if (m_waiter.joinable())
    m_waiter.join();
}

void EndDeadline::Arm() {
  if (m_waiter.joinable())
    return;
  try {
    m_waiter = std::thread([this] {
      std::unique_lock<std::mutex> lock(m_lock);
      if (m_ended.wait_for(lock, m_limit, [this] { return m_done; }))
        return;
      WriteErrorInfo(("Tarsel's end took longer than " + std::to_string(m_limit.count()) +
                      " ms after the unsaved pictures were rescued; it ended without waiting for the rest.")
                         .c_str());
      // Not exit(): the interface thread may be inside it already.
      std::_Exit(EXIT_SUCCESS);
    });
  } catch (const std::system_error&) {
    // Without a thread the end simply takes as long as it takes.
  }
}

} // namespace tarsel::program

#include "app/main/EndDeadline.h"

#include "env/ErrorReport.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tarsel::program {

struct EndDeadline::State {
  std::mutex lock;
  std::condition_variable rescuedChanged;
  bool started = false;
  bool rescued = false;
};

EndDeadline::EndDeadline(std::chrono::milliseconds limit)
    : m_limit(limit), m_state(std::make_shared<State>()) {}

// The waiter keeps its own state: it outlives this object.
EndDeadline::~EndDeadline() = default;

void EndDeadline::Start() {
  {
    const std::lock_guard<std::mutex> guard(m_state->lock);
    if (std::exchange(m_state->started, true))
      return;
  }
  const auto due = std::chrono::steady_clock::now() + m_limit;
  // Made now, while memory and threads are sure to be there.
  const std::string late =
      "Tarsel's end took longer than " + std::to_string(m_limit.count()) +
      " ms after the request to end without asking; it ended without waiting for the rest"
      " once the unsaved pictures were rescued.";
  try {
    std::thread([state = m_state, due, late] {
      std::this_thread::sleep_until(due);
      WriteErrorInfo(late.c_str());
      std::unique_lock<std::mutex> lock(state->lock);
      state->rescuedChanged.wait(lock, [&state] { return state->rescued; });
      // Not exit(): the interface thread may be inside it already.
      std::_Exit(EXIT_SUCCESS);
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the end simply takes as long as it takes.
  }
}

void EndDeadline::Rescued() {
  {
    const std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->rescued = true;
  }
  m_state->rescuedChanged.notify_all();
}

bool EndDeadline::Started() const {
  const std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->started;
}

} // namespace tarsel::program

/*
 * Bounds the end of the program with a detached thread that shares State with the object through a
 * shared_ptr. Start records the due time once and starts the thread. The thread sleeps until limit
 * - reserve after the request, logs that, then waits for Rescued until half the reserve before the
 * bound. It logs an unreported rescue, each copy in flight and any lateness, then ends the process
 * with std::_Exit and the stored status. Rescued and SetExitStatus only change the shared state,
 * so they may come before or after Start.
 */
#include "app/main/EndDeadline.h"

#include "app/saving/CopiesInFlight.h"
#include "env/ErrorReport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace tarsel::program {

// The lock guards started, rescued and due. exitStatus is atomic because the thread reads it
// without taking the lock.
struct EndDeadline::State {
  std::mutex lock;
  std::condition_variable rescuedChanged;
  bool started = false;
  bool rescued = false;
  Clock::time_point due{};
  std::atomic<int> exitStatus{EXIT_SUCCESS};
};

namespace {

using saving::CopiesInFlight;

// Truncates to whole milliseconds.
long long millisecondsSince(EndDeadline::Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(EndDeadline::Clock::now() - start).count();
}

// The error log's line for each copy on the list as the process ends, one
// line whatever the name holds.
void logCopiesInFlight(const std::string& writing, const std::string& flushing) {
  for (const CopiesInFlight::Entry& copy : CopiesInFlight::Now()) {
    const std::string& what = copy.stage == CopiesInFlight::Stage::Writing ? writing : flushing;
    WriteErrorInfo(ErrorLogText("The rescued copy \"" + copy.path + what).c_str());
  }
}

} // namespace

// The reserve is clamped to the limit, so limit - reserve is never negative. For example, with
// limit 100 ms and reserve 200 ms the reserve becomes 100 ms: due falls at the request itself and
// the cut at 50 ms after it.
EndDeadline::EndDeadline(std::chrono::milliseconds limit, std::chrono::milliseconds reserve)
    : m_limit(limit), m_reserve(std::min(reserve, limit)), m_state(std::make_shared<State>()) {}

// The waiter keeps its own state: it outlives this object.
EndDeadline::~EndDeadline() = default;

void EndDeadline::Start(Clock::time_point requested) {
  // With the defaults of 1000 ms and 200 ms, this falls 800 ms after the request.
  const auto due = requested + (m_limit - m_reserve);
  {
    const std::lock_guard<std::mutex> guard(m_state->lock);
    // Only the first call records its due time and starts the thread. A later call returns here
    // and changes nothing.
    if (std::exchange(m_state->started, true))
      return;
    m_state->due = due;
  }
  const auto bound = requested + m_limit;
  // The last moment the quick end waits for the windows' report.
  const auto cut = bound - m_reserve / 2;
  // Made now, while memory and threads are sure to be there.
  const std::string late = "Tarsel's end was not over " + std::to_string((m_limit - m_reserve).count()) +
                           " ms after the request to end without asking; it ends without waiting for the rest"
                           " once the unsaved pictures are rescued.";
  const std::string pastBound = "Tarsel ended past its bound of " + std::to_string(m_limit.count()) +
                                " ms after the request to end without asking: the unsaved pictures took ";
  const std::string unreported =
      " ms after the request to end without asking, before its windows reported the unsaved pictures"
      " rescued: the pictures that no card keeps were copied to the rescue folder as they arrived.";
  const std::string writing = "\" may be incomplete: its bytes were still being written when Tarsel ended.";
  const std::string flushing = "\" is written but was not yet flushed to disk when Tarsel ended.";
  try {
    // The thread holds its own copies of the strings and of the shared state, so the EndDeadline
    // may be destroyed while the thread waits.
    std::thread([state = m_state, due, cut, bound, requested, late, pastBound, unreported, writing,
                 flushing] {
      std::this_thread::sleep_until(due);
      WriteErrorInfo(late.c_str());
      bool rescued = false;
      {
        std::unique_lock<std::mutex> lock(state->lock);
        // The predicate is checked before the first wait, so a Rescued that came even before due
        // is not missed.
        rescued = state->rescuedChanged.wait_until(lock, cut, [&state] { return state->rescued; });
      }
      if (!rescued)
        WriteErrorInfo(("Tarsel ends " + std::to_string(millisecondsSince(requested)) + unreported).c_str());
      logCopiesInFlight(writing, flushing);
      // Only a rescued end is checked against the bound here; an unrescued one already got its
      // line above.
      if (rescued && Clock::now() > bound)
        WriteErrorInfo((pastBound + std::to_string(millisecondsSince(requested)) + " ms to rescue.").c_str());
      // Not exit(): the interface thread may be inside it already.
      std::_Exit(state->exitStatus.load());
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

void EndDeadline::SetExitStatus(int status) {
  m_state->exitStatus.store(status);
}

bool EndDeadline::Started() const {
  const std::lock_guard<std::mutex> guard(m_state->lock);
  return m_state->started;
}

std::chrono::milliseconds EndDeadline::TimeLeft() const {
  const std::lock_guard<std::mutex> guard(m_state->lock);
  if (!m_state->started)
    return m_limit - m_reserve;
  // Measured to the due time, not to the bound. With the defaults, 300 ms after the request this
  // gives 500 ms, and it never goes below zero.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_state->due - Clock::now());
  return std::max(left, std::chrono::milliseconds(0));
}

} // namespace tarsel::program

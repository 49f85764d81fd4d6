// The bound on a program's end that nobody can answer (a second termination
// request, a hang-up, the session's end): from the request on, the whole
// end may take `limit` (a second), the toolkit's and the libraries' own
// shut-down at exit included. Past it the error log says so, and once the
// unsaved pictures are on disk (Rescued) the process ends at once
// (std::_Exit), as a kill would end it, with nothing lost; until then it
// waits for them, however long the rescue takes.
//
// Threads: Start, Rescued and the destructor on the user-interface thread;
// the deadline waits on a thread of its own, which keeps its state and stays
// until the process ends, so static destructors and exit() are bounded too.
#pragma once

#include <chrono>
#include <memory>

namespace tarsel::program {

class EndDeadline {
public:
  explicit EndDeadline(std::chrono::milliseconds limit = std::chrono::seconds(1));
  ~EndDeadline();
  EndDeadline(const EndDeadline&) = delete;
  EndDeadline& operator=(const EndDeadline&) = delete;

  // The request to end without asking came: the time starts; later calls do nothing.
  void Start();
  // The unsaved pictures are on disk (or there were none to rescue).
  void Rescued();
  bool Started() const;
  std::chrono::milliseconds Limit() const { return m_limit; }

private:
  struct State;

  const std::chrono::milliseconds m_limit;
  std::shared_ptr<State> m_state;
};

} // namespace tarsel::program

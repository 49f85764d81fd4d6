// The bound on a program's end that nobody can answer (a second termination
// request, a hang-up, the session's end): from the request on (the moment
// its signal arrived), the whole end may take `limit` (a second), the
// toolkit's and the libraries' own shut-down at exit included. `reserve` of
// it is kept for the quick end itself: once `limit - reserve` passed, the
// error log says so, and as soon as the unsaved pictures are on disk
// (Rescued) the process ends at once (std::_Exit), as a kill would end it,
// with nothing lost, with the program's own exit status (SetExitStatus);
// until then it waits for them, however long the rescue takes, and an end
// that lands past `limit` is logged too.
//
// Threads: Start, Rescued, SetExitStatus and the destructor on the
// user-interface thread (SetExitStatus from any thread); the deadline waits
// on a thread of its own, which keeps its state and stays until the process
// ends, so static destructors and exit() are bounded too.
#pragma once

#include <chrono>
#include <memory>

namespace tarsel::program {

class EndDeadline {
public:
  using Clock = std::chrono::steady_clock;

  explicit EndDeadline(std::chrono::milliseconds limit = std::chrono::seconds(1),
                       std::chrono::milliseconds reserve = std::chrono::milliseconds(200));
  ~EndDeadline();
  EndDeadline(const EndDeadline&) = delete;
  EndDeadline& operator=(const EndDeadline&) = delete;

  // The request to end without asking came at `requested`: the time runs
  // from there; later calls do nothing.
  void Start(Clock::time_point requested = Clock::now());
  // The unsaved pictures are on disk (or there were none to rescue).
  void Rescued();
  // The status the process ends with if the deadline ends it (at first a
  // success: the end was asked for).
  void SetExitStatus(int status);
  bool Started() const;
  // What is left of the time before the deadline ends the process; the
  // whole of it before Start.
  std::chrono::milliseconds TimeLeft() const;
  std::chrono::milliseconds Limit() const { return m_limit; }

private:
  struct State;

  const std::chrono::milliseconds m_limit;
  const std::chrono::milliseconds m_reserve;
  std::shared_ptr<State> m_state;
};

} // namespace tarsel::program

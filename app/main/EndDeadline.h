// The bound on a program's end that nobody can answer (a second termination
// request, a hang-up, the session's end): from the request on (the moment
// its signal arrived), the whole end may take `limit` (a second), the
// toolkit's and the libraries' own shut-down at exit included. `reserve` of
// it is kept for the quick end itself: once `limit - reserve` passed, the
// error log says so, and as soon as the unsaved pictures are on disk
// (Rescued) the process ends at once (std::_Exit), as a kill would end it,
// with the program's own exit status (SetExitStatus). The quick end waits
// for Rescued until half the reserve is left, no longer: each picture that
// no card keeps was copied as it arrived, so an end whose windows cannot
// report (the user-interface thread is inside a camera's call, or a write
// blocks on a stalled disk) loses nothing that is on disk. Whichever way it
// ends, the error log names each copy still being written (it may be
// incomplete) or not yet flushed (saving::CopiesInFlight), and an end that
// lands past `limit` is logged too.
//
// Threads: Start from any thread (the thread that reads the termination
// signals sets it going as a request arrives); Rescued, SetExitStatus,
// Started and TimeLeft from any thread; the destructor on the thread that
// made it. The deadline waits on a thread of its own, which keeps its state
// and stays until the process ends, so static destructors and exit() are
// bounded too; it takes no lock but its own, the error log's and the list
// of copies in flight's, each for a moment.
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

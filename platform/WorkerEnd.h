// The end of a worker thread that its owner stops within a deadline, else
// leaves to end on its own. The worker calls Finished as its very last step;
// the owner, once it asked the worker to stop, calls JoinBy, which joins the
// thread when it finished by the deadline and otherwise detaches it (no
// thread is ever killed). A worker left running must keep alive, by shared
// ownership, everything it still touches, this object included: it belongs
// to what the owner and the worker share. The owner logs a missed deadline
// in its own words. A worker left running is recorded for the whole process
// (AnyLeftRunning): the program's end then unloads and releases nothing such
// a thread may still use, and leaves without static destructors.
//
// Threads: Finished on the worker, JoinBy on the thread that owns the
// worker's thread object.
#pragma once

#include "tarselplatform_export.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tarsel::platform {

class TARSELPLATFORM_EXPORT WorkerEnd {
public:
  using Deadline = std::chrono::steady_clock::time_point;

  void Finished();
  // True when the worker finished by `deadline` (already finished: at once).
  bool WaitUntil(Deadline deadline);
  // Joins `thread` when its worker finished by `deadline`, else detaches it;
  // true when joined.
  template <class Thread> bool JoinBy(Thread& thread, Deadline deadline) {
    const bool ended = WaitUntil(deadline);
    if (ended) {
      thread.join();
    } else {
      RecordLeftRunning();
      thread.detach();
    }
    return ended;
  }
  // True once any owner in this process gave up waiting for its worker.
  static bool AnyLeftRunning();

private:
  static void RecordLeftRunning();

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_finished = false;
};

} // namespace tarsel::platform

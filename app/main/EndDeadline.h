// The bound on what is left of the program's end once a close that could
// not ask has put the unsaved pictures on disk: plug-ins ending, camera
// workers and other threads joining may take at most `limit` (a second)
// from then on. Past it the error log says so and the process ends at once
// (std::_Exit), as a kill would end it, with nothing lost: every
// picture is saved or in the rescue folder by then.
//
// Threads: Arm and the destructor on the user-interface thread; the
// deadline waits on a thread of its own, which the destructor ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tarsel::program {

class EndDeadline {
public:
  explicit EndDeadline(std::chrono::milliseconds limit = std::chrono::seconds(1));
  ~EndDeadline();
  EndDeadline(const EndDeadline&) = delete;
  EndDeadline& operator=(const EndDeadline&) = delete;

  // Starts the deadline; later calls do nothing.
  void Arm();

private:
  const std::chrono::milliseconds m_limit;
  std::mutex m_lock;
  std::condition_variable m_ended;
  bool m_done = false;
  std::thread m_waiter;
};

} // namespace tarsel::program

// The flushes of a camera window's rescued copies, on a thread of their own,
// so that no copy's bytes wait behind another copy's flush: a copy is handed
// over (Add) once its bytes are written under its name, still open. At each
// turn the thread takes every copy handed over since the last one, flushes
// each file, then each folder that gained a name (and its marks' folder)
// once for all of them, and takes each copy off the process's list of
// copies in flight (CopiesInFlight). A copy removed before its flush began
// is not flushed (Forget); one removed while it is flushed is left to end.
//
// Threads: Add and Forget on any thread (the writer's, the user-interface
// thread's), FinishBy and the destructor on the owner's. The thread starts
// with the first copy and touches only what it shares with the object, kept
// alive by shared ownership when it is left running.
//
// Failure: a flush that fails is logged, and the copy stays: its bytes are
// written, only a power cut may cut it short. When no thread can be made,
// each copy is flushed as it is handed over (logged once). Past FinishBy's
// deadline the thread is left to end its flushes on its own (no thread is
// ever killed); FinishBy names the copies it leaves unflushed.
#pragma once

#include "platform/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace tarsel::saving {

struct RescuedFile;

// A copy whose bytes are written and whose flushes are still to come.
struct UnflushedCopy {
  platform::UniqueFd file;
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  // Its mark was written: the marks' folder is flushed too.
  bool marked = false;
  // Its place on CopiesInFlight's list.
  std::uint64_t ticket = 0;
};

class RescueFlusher {
public:
  RescueFlusher();
  // FinishBy ten seconds from now, unless it was called.
  ~RescueFlusher();
  RescueFlusher(const RescueFlusher&) = delete;
  RescueFlusher& operator=(const RescueFlusher&) = delete;

  // Flushes the copy on the thread; at once, here, once finished.
  void Add(UnflushedCopy copy);
  // The copy `file` goes: its flush is dropped unless it began.
  void Forget(const RescuedFile& file);
  // Flushes what is handed over by `deadline`, then ends the thread; later
  // copies are flushed as they come. The paths of the copies whose flush
  // had not ended by then (the thread goes on with them on its own).
  std::vector<std::string> FinishBy(std::chrono::steady_clock::time_point deadline);

  // Flushes the copy here and takes it off the list of copies in flight.
  static void FlushNow(UnflushedCopy& copy);

private:
  struct Core;
  static void Run(const std::shared_ptr<Core>& core);

  std::shared_ptr<Core> m_core;
  // Started under the core's lock (m_started, m_inline and m_finished are
  // under it too); ended by FinishBy.
  std::thread m_thread;
  bool m_started = false;
  // No thread could be made: each copy is flushed as it comes.
  bool m_inline = false;
  bool m_finished = false;
};

} // namespace tarsel::saving

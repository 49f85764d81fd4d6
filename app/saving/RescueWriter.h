// The thread that writes a camera window's copies into the rescue folder
// while the window goes on taking pictures, and removes those no longer
// needed: each queued picture is written (RescueFolder::Rescue: its file
// made under its visible name, its mark, its bytes) and each queued copy
// removed (RescueFolder::Remove), in the order queued; a write's result is
// kept until the window takes it. The flushes of the copies are not this
// thread's: each copy's flush is handed to the writer's RescueFlusher once
// its bytes are written, so a picture's bytes never wait behind an earlier
// copy's flush, and a removal drops a flush not begun yet. A copy given up
// is never left behind: a write not begun is dropped, one under way is
// removed once written, and one whose result waits is removed instead of
// reported. So no file work of the copies runs on the user-interface thread.
//
// Threads: made and destroyed on the user-interface thread, which alone
// calls the members but Queue and Flusher; Queue may be called on any thread
// (the thread that receives a picture hands it over at once), Flusher's
// object on any. The writer thread starts with the first job and touches
// only what it shares with the object (the queue, the results, its own
// RescueFolder and flusher, and each job's bytes, which it shares with the
// picture); never the picture itself. After each job it posts an event of
// EventType() to the receiver given at construction, through an EventSink,
// so that a receiver that is gone gets nothing; the receiver then takes the
// results. WaitIdle waits for the writes, never for a flush.
//
// Failure: a picture that cannot be written is logged by the rescue folder;
// its result names no file. When no thread can be made, the work is done on
// the calling thread as it comes (logged once).
//
// Priority: the thread runs at the program's own: a copy is the only place
// of its picture until it is saved.
//
// Finish (the destructor): the writes still queued are done first, since they
// are copies of pictures that exist nowhere else, then the flushes, all by
// the stop deadline (10000 ms unless set). Past it the writer thread, or the
// flusher's, is left to end on its own, keeping alive by shared ownership
// everything it uses; the error log records it, naming the copies whose
// flush had not ended. No thread is ever killed.
#pragma once

#include "app/saving/RescueFlusher.h"
#include "app/saving/RescueFolder.h"
#include "hostapi/IPictureFromCamera.h"

#include <QEvent>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;

namespace tarsel::saving {

class RescueWriter {
public:
  static constexpr std::chrono::milliseconds kDefaultStopDeadline{10000};

  struct Job {
    std::uint64_t id = 0;
    std::shared_ptr<const IPictureFromCamera::Bytes> bytes;
    std::string cameraName;
    std::string name;
  };
  struct Result {
    std::uint64_t id = 0;
    // None when the picture could not be written.
    RescuedFile file;
  };

  // The type of the events that tell the receiver of results.
  static QEvent::Type EventType();

  RescueWriter(RescueFolder folder, QObject* receiver,
               std::chrono::milliseconds stopDeadline = kDefaultStopDeadline);
  ~RescueWriter();
  RescueWriter(const RescueWriter&) = delete;
  RescueWriter& operator=(const RescueWriter&) = delete;

  // False (nothing queued) once finished.
  bool Queue(Job job);
  // Removes a copy that was written; false (nothing queued) once finished.
  bool QueueRemoval(RescuedFile file);
  // The job's copy is not wanted: it gives no result, and no copy stays.
  void GiveUp(std::uint64_t id);
  // Returns once every job and removal queued so far has ended.
  void WaitIdle();
  // The results of the jobs that ended since the last call, in their order.
  std::vector<Result> TakeResults();
  // Ends the thread as the destructor does; later calls do nothing.
  void Finish();
  // Where the copies written elsewhere for this window hand their flushes.
  RescueFlusher& Flusher();

private:
  struct Core;
  struct Task;
  // Does one task and files its outcome; called with the lock held, which
  // it lets go meanwhile.
  static void Do(Core& core, std::unique_lock<std::mutex>& guard, Task task);
  static void Run(const std::shared_ptr<Core>& core);
  bool Add(Task task);

  std::shared_ptr<Core> m_core;
  std::chrono::milliseconds m_stopDeadline;
  std::thread m_thread;
  // No thread could be made: the tasks are done as they come. Under the
  // core's lock, as m_thread's start and m_finished are.
  bool m_inline = false;
  bool m_finished = false;
};

} // namespace tarsel::saving

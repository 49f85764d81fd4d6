/*
 * The object and its writer thread share one Core through a shared_ptr, so a thread still running
 * after Finish keeps the queue, folder and flusher alive. Add appends a task under Core's lock and
 * starts the thread with the first task. Run takes tasks from the front and hands each to Do,
 * which lets go of the lock for the file work and retakes it to file a result or a follow-up
 * removal. GiveUp looks for the job in the queue, then among the waiting results, and otherwise
 * records its id for Do. Finish sets stopping, and Run ends only once the queue is empty.
 */
#include "app/saving/RescueWriter.h"

#include "app/host/EventSink.h"
#include "app/host/TarselEvents.h"
#include "env/ErrorReport.h"
#include "platform/WorkerEnd.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace tarsel::saving {

namespace {

// Results wait: the receiver takes them with TakeResults.
class ResultsWaitEvent : public QEvent {
public:
  ResultsWaitEvent() : QEvent(RescueWriter::EventType()) {}
  ~ResultsWaitEvent() override { host::AcquireHandoff(this); }
};

} // namespace

// A write (a job), or the removal of a copy (`removal` names one).
struct RescueWriter::Task {
  Job job;
  RescuedFile removal;
};

struct RescueWriter::Core {
  explicit Core(RescueFolder writtenInto, QObject* receiver)
      : folder(std::move(writtenInto)), sink(host::EventSink::Create(receiver)) {}

  RescueFolder folder;
  // The copies' flushes, after their bytes.
  RescueFlusher flusher;
  std::shared_ptr<host::EventSink> sink;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Task> tasks;
  std::vector<Result> results;
  // Jobs given up while they were written.
  std::vector<std::uint64_t> givenUp;
  bool busy = false;
  bool stopping = false;
  // WaitIdle returns once the thread ended, whatever is left.
  bool ended = false;
  // The thread's end, which Finish waits for up to its deadline.
  platform::WorkerEnd end;
};

// The type is registered on the first call only, and every later call on any thread returns it,
// since a function-local static is initialised once.
QEvent::Type RescueWriter::EventType() {
  static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
  return registered;
}

RescueWriter::RescueWriter(RescueFolder folder, QObject* receiver, std::chrono::milliseconds stopDeadline)
    : m_core(std::make_shared<Core>(std::move(folder), receiver)), m_stopDeadline(stopDeadline) {}

RescueWriter::~RescueWriter() {
  Finish();
}

void RescueWriter::Do(Core& core, std::unique_lock<std::mutex>& guard, Task task) {
  core.busy = true;
  guard.unlock();
  Result result{task.job.id, {}};
  try {
    if (task.removal.written()) {
      // A flush of this copy that has not begun is dropped before its file goes.
      core.flusher.Forget(task.removal);
      RescueFolder::Remove(task.removal);
    } else {
      result.file =
          core.folder.Rescue(task.job.bytes, task.job.cameraName, task.job.name, true, &core.flusher);
    }
  } catch (...) {
    // Only failures that throw reach here. The result keeps an empty file, so a wanted job is
    // still reported, as not written.
    WriteErrorInfo("A rescued copy could not be written or removed: out of memory.");
  }
  // Resetting the task drops its hold on the picture's bytes and on any removed file before the
  // lock is retaken.
  task = {};
  guard.lock();
  // One GiveUp answers one write. After GiveUp(7) during job 7's write, the id is erased here and
  // wanted is false, so a written copy becomes a removal.
  const bool wanted = std::erase(core.givenUp, result.id) == 0;
  if (!wanted && result.file.written()) {
    // Given up while it was written: it goes now that it is whole.
    core.tasks.push_front({{}, std::move(result.file)});
  } else if (wanted && result.id != 0) {
    // Only tasks with a nonzero id are reported, and removal tasks carry 0.
    core.results.push_back(std::move(result));
    // The post runs without the writer's lock, and the result is already filed, so a TakeResults
    // in the meantime finds it.
    guard.unlock();
    core.sink->Post(new ResultsWaitEvent);
    guard.lock();
  }
  // busy falls only after the outcome is filed, so WaitIdle never returns between a task leaving
  // the queue and its result or removal appearing.
  core.busy = false;
  core.changed.notify_all();
}

void RescueWriter::Run(const std::shared_ptr<Core>& core) {
  std::unique_lock<std::mutex> guard(core->lock);
  for (;;) {
    // Stopping alone does not end the loop while tasks remain, so queued writes are done before
    // the thread ends.
    core->changed.wait(guard, [&] { return !core->tasks.empty() || core->stopping; });
    if (core->tasks.empty())
      break;
    Task task = std::move(core->tasks.front());
    core->tasks.pop_front();
    Do(*core, guard, std::move(task));
  }
  core->ended = true;
  core->changed.notify_all();
  guard.unlock();
  core->end.Finished();
}

bool RescueWriter::Queue(Job job) {
  return Add({std::move(job), {}});
}

bool RescueWriter::QueueRemoval(RescuedFile file) {
  return Add({{}, std::move(file)});
}

bool RescueWriter::Add(Task task) {
  std::unique_lock<std::mutex> guard(m_core->lock);
  if (m_finished)
    return false;
  m_core->tasks.push_back(std::move(task));
  if (!m_thread.joinable() && !m_inline) {
    try {
      // The lambda holds its own copy of the shared Core, so the thread never depends on this
      // object living.
      m_thread = std::thread([core = m_core] { Run(core); });
    } catch (const std::system_error& error) {
      WriteErrorInfo((std::string("The writer of rescued pictures could not start (") + error.what() +
                      "); they are written at once.")
                         .c_str());
      // m_inline stays set, so no later Add tries to make a thread again.
      m_inline = true;
    }
  }
  // Without a thread of its own the work is done here, as it comes.
  while (m_inline && !m_core->tasks.empty()) {
    Task next = std::move(m_core->tasks.front());
    m_core->tasks.pop_front();
    Do(*m_core, guard, std::move(next));
  }
  guard.unlock();
  m_core->changed.notify_all();
  return true;
}

void RescueWriter::GiveUp(std::uint64_t id) {
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    // A job still queued is dropped. Nothing was written, so nothing needs removing.
    if (std::erase_if(m_core->tasks, [id](const Task& task) { return task.job.id == id; }) > 0)
      return;
    const auto waiting = std::find_if(m_core->results.begin(), m_core->results.end(),
                                      [id](const Result& result) { return result.id == id; });
    // A job neither queued nor waiting is treated as the write under way, and Do checks givenUp
    // when that write ends.
    if (waiting == m_core->results.end()) {
      m_core->givenUp.push_back(id);
      return;
    }
    // A waiting result is withdrawn, so TakeResults never reports it.
    RescuedFile written = std::move(waiting->file);
    m_core->results.erase(waiting);
    if (!written.written())
      return;
    m_core->tasks.push_back({{}, std::move(written)});
  }
  m_core->changed.notify_all();
}

void RescueWriter::WaitIdle() {
  std::unique_lock<std::mutex> guard(m_core->lock);
  m_core->changed.wait(guard, [&] { return (m_core->tasks.empty() && !m_core->busy) || m_core->ended; });
}

std::vector<RescueWriter::Result> RescueWriter::TakeResults() {
  const std::lock_guard<std::mutex> guard(m_core->lock);
  // Exchanging leaves an empty list behind, so each result is handed over once.
  return std::exchange(m_core->results, {});
}

RescueFlusher& RescueWriter::Flusher() {
  return m_core->flusher;
}

void RescueWriter::Finish() {
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    // m_finished is set under the lock, so an Add at the same time either queues before it, and
    // its task is still done, or returns false.
    if (std::exchange(m_finished, true))
      return;
    m_core->stopping = true;
  }
  m_core->changed.notify_all();
  // The writes, then the flushes, within the one deadline.
  const auto deadline = std::chrono::steady_clock::now() + m_stopDeadline;
  if (m_thread.joinable() && !m_core->end.JoinBy(m_thread, deadline)) {
    WriteErrorInfo(("The writer of rescued pictures did not end within " +
                    std::to_string(m_stopDeadline.count()) + " ms; it goes on writing on its own.")
                       .c_str());
  }
  const std::vector<std::string> unflushed = m_core->flusher.FinishBy(deadline);
  if (!unflushed.empty()) {
    std::string names;
    for (const std::string& path : unflushed)
      names += (names.empty() ? "\"" : ", \"") + path + "\"";
    WriteErrorInfo(
        ErrorLogText("The flushes of " + std::to_string(unflushed.size()) +
                     " rescued pictures did not end within " + std::to_string(m_stopDeadline.count()) +
                     " ms; they go on on their own, and a power cut may cut these short: " + names + ".")
            .c_str());
  }
  // Nothing reaches the receiver from now on.
  m_core->sink->Detach();
}

} // namespace tarsel::saving

#include "app/saving/RescueWriter.h"

#include "app/host/EventSink.h"
#include "app/host/TarselEvents.h"
#include "env/ErrorReport.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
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

struct RescueWriter::Core {
  explicit Core(RescueFolder writtenInto, QObject* receiver)
      : folder(std::move(writtenInto)), sink(host::EventSink::Create(receiver)) {}

  RescueFolder folder;
  std::shared_ptr<host::EventSink> sink;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<Job> jobs;
  std::vector<Result> results;
  bool writing = false;
  bool stopping = false;
  bool ended = false;
};

QEvent::Type RescueWriter::EventType() {
  static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
  return registered;
}

RescueWriter::RescueWriter(RescueFolder folder, QObject* receiver, std::chrono::milliseconds stopDeadline)
    : m_core(std::make_shared<Core>(std::move(folder), receiver)), m_stopDeadline(stopDeadline) {}

RescueWriter::~RescueWriter() {
  Finish();
}

void RescueWriter::Run(const std::shared_ptr<Core>& core) {
  std::unique_lock<std::mutex> guard(core->lock);
  for (;;) {
    core->changed.wait(guard, [&] { return !core->jobs.empty() || core->stopping; });
    if (core->jobs.empty())
      break;
    Job job = std::move(core->jobs.front());
    core->jobs.pop_front();
    core->writing = true;
    guard.unlock();
    Result result{job.id, {}};
    try {
      result.file = core->folder.Rescue(job.bytes, job.cameraName, job.name, true);
    } catch (...) {
      WriteErrorInfo(("Picture \"" + job.name + "\" of camera \"" + job.cameraName +
                      "\" could not be rescued: out of memory.")
                         .c_str());
    }
    job = {};
    guard.lock();
    core->results.push_back(std::move(result));
    core->writing = false;
    core->changed.notify_all();
    guard.unlock();
    core->sink->Post(new ResultsWaitEvent);
    guard.lock();
  }
  core->ended = true;
  core->changed.notify_all();
}

void RescueWriter::Queue(Job job) {
  if (m_finished)
    return;
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->jobs.push_back(std::move(job));
  }
  m_core->changed.notify_all();
  if (!m_thread.joinable())
    m_thread = std::thread([core = m_core] { Run(core); });
}

bool RescueWriter::Cancel(std::uint64_t id) {
  const std::lock_guard<std::mutex> guard(m_core->lock);
  return std::erase_if(m_core->jobs, [id](const Job& job) { return job.id == id; }) > 0;
}

void RescueWriter::WaitIdle() {
  std::unique_lock<std::mutex> guard(m_core->lock);
  m_core->changed.wait(guard, [&] { return (m_core->jobs.empty() && !m_core->writing) || m_core->ended; });
}

std::vector<RescueWriter::Result> RescueWriter::TakeResults() {
  const std::lock_guard<std::mutex> guard(m_core->lock);
  return std::exchange(m_core->results, {});
}

void RescueWriter::Finish() {
  if (std::exchange(m_finished, true))
    return;
  bool ended = true;
  {
    std::unique_lock<std::mutex> guard(m_core->lock);
    m_core->stopping = true;
    m_core->changed.notify_all();
    if (m_thread.joinable())
      ended = m_core->changed.wait_for(guard, m_stopDeadline, [&] { return m_core->ended; });
  }
  if (m_thread.joinable()) {
    if (ended) {
      m_thread.join();
    } else {
      m_thread.detach();
      WriteErrorInfo(("The writer of rescued pictures did not end within " +
                      std::to_string(m_stopDeadline.count()) + " ms; it goes on writing on its own.")
                         .c_str());
    }
  }
  // Nothing reaches the receiver from now on.
  m_core->sink->Detach();
}

} // namespace tarsel::saving

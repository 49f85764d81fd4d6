/*
 * Runs one preview thread at a time. Start either retargets a Run that has not ended or makes a
 * new Run whose thread runs Loop. Stop clears that Run's flags and joins its thread. Loop runs
 * frames while the gate is open. Run's flags and m_gateOpen change only under m_lock, and
 * m_changed wakes Loop and WaitForEnd after each change.
 */
#include "app/cameras/common/PreviewThread.h"

#include <QCoreApplication>
#include <QThread>

namespace tarsel::cameras {

// One preview thread and what it was asked; guarded by the preview's lock.
struct CPreviewThread::Run {
  std::thread thread;
  _ISdkPreviewCallback* listener = nullptr;
  bool keepRunning = true;
  bool ended = false;
  // Counts the starts, so that a listener's refusal does not undo a start
  // that came while the listener was deciding.
  unsigned starts = 0;
};

CPreviewThread::CPreviewThread(Frame frame, std::chrono::milliseconds failurePause)
    : m_frame(std::move(frame)), m_failurePause(failurePause) {}

CPreviewThread::~CPreviewThread() {
  Stop();
  // Only left when the preview's own listener destroyed the camera.
  if (m_run && m_run->thread.joinable())
    m_run->thread.detach();
}

void CPreviewThread::Start(_ISdkPreviewCallback* listener) {
  std::shared_ptr<Run> ended;
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    // A live run is only retargeted. Bumping `starts` keeps a false return from the frame already
    // in flight from ending it.
    if (m_run && !m_run->ended) {
      m_run->listener = listener;
      m_run->keepRunning = true;
      ++m_run->starts;
      return;
    }
    auto run = std::make_shared<Run>();
    run->listener = listener;
    // The thread waits for this lock before its first step.
    run->thread = std::thread([this, raw = run.get()] { Loop(*raw); });
    // The previous, ended run is joined after the lock is released, because its thread may still
    // hold m_lock while it finishes Loop.
    ended = std::exchange(m_run, std::move(run));
  }
  if (ended && ended->thread.joinable())
    ended->thread.join();
}

void CPreviewThread::Stop() {
  std::shared_ptr<Run> run;
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_run)
      return;
    m_run->keepRunning = false;
    m_run->listener = nullptr;
    m_changed.notify_all();
    // A thread cannot join itself, so m_run stays in place and the next Start or Stop collects it.
    if (m_run->thread.get_id() == std::this_thread::get_id())
      return;
    run = std::move(m_run);
  }
  WaitForEnd(*run);
  if (run->thread.joinable())
    run->thread.join();
}

void CPreviewThread::WaitForEnd(Run& run) {
  QCoreApplication* const application = QCoreApplication::instance();
  if (!application || QThread::currentThread() != application->thread())
    return; // the join waits
  std::unique_lock<std::mutex> lock(m_lock);
  while (!run.ended) {
    lock.unlock();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lock.lock();
    // The 5 ms wait bounds how long events go unprocessed between checks.
    m_changed.wait_for(lock, std::chrono::milliseconds(5), [&run] { return run.ended; });
  }
}

void CPreviewThread::Pause(bool pause) {
  const std::lock_guard<std::mutex> guard(m_lock);
  m_gateOpen = !pause;
  m_changed.notify_all();
}

bool CPreviewThread::IsRunning() {
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_run && !m_run->ended;
}

void CPreviewThread::Loop(Run& run) {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    // Stop clears keepRunning, which lets this thread past a closed gate.
    m_changed.wait(lock, [&] { return m_gateOpen || !run.keepRunning; });
    if (!run.keepRunning)
      break;
    _ISdkPreviewCallback* const listener = run.listener;
    const unsigned starts = run.starts;
    // The frame runs unlocked so that Start, Stop and Pause are not blocked while it runs.
    lock.unlock();
    bool keep = true;
    bool failed = false;
    try {
      keep = m_frame(listener);
    } catch (...) {
      failed = true;
    }
    lock.lock();
    // For example, if `starts` was 1 when the frame began and a Start raised it to 2, a false
    // return leaves the preview running.
    if (!keep && run.starts == starts)
      run.keepRunning = false;
    // Stop cuts the failure pause short.
    if (failed)
      m_changed.wait_for(lock, m_failurePause, [&run] { return !run.keepRunning; });
  }
  run.ended = true;
  m_changed.notify_all();
}

} // namespace tarsel::cameras

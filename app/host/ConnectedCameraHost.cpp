/*
 * Runs one camera's jobs on a worker thread, and keeps on the caller's side the series of pictures
 * taken from that camera. Queue appends to HostCore's job deque under its lock and wakes
 * WorkerLoop, which runs one job at a time on the camera. While a synchronized take runs, the loop
 * records its take and slot so that Stop can release them. Results go back through the core's
 * EventSink, and QueueCameraCall's done goes through a relay object. The series, the held and
 * unsaved lists and the current index belong to the host alone; holds and marks decide which
 * pictures survive a replace and when the unsaved-end handler hears of them. Stop drops queued
 * jobs, waits for the worker until a deadline, and otherwise leaves the core to it.
 */
#include "app/host/ConnectedCameraHost.h"

#include "app/core/ICameraHiLevel.h"
#include "app/core/StringIds.h"
#include "app/host/CameraJob.h"
#include "app/host/CameraStatusCodes.h"
#include "app/host/EraseJob.h"
#include "app/host/EventSink.h"
#include "app/host/HostCore.h"
#include "app/host/PictureJob.h"
#include "app/host/SynchronizedTake.h"
#include "app/host/SynchronizedTakeJob.h"
#include "app/host/TakeJobs.h"
#include "app/host/TarselEvents.h"
#include "app/pictures/CamExtraCommand.h"
#include "app/pictures/PictureFromCamera.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/FormatStdString.h"
#include "platform/Win32Error.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace tarsel::host {

namespace {

// The end of a camera call, posted by the worker to the call's relay.
class CameraCallDoneEvent : public QEvent {
public:
  static QEvent::Type Type() {
    static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
  }
  explicit CameraCallDoneEvent(HRESULT code) : QEvent(Type()), m_code(code) {}
  // AcquireHandoff runs here as well as in the relay's event(), so it happens on the destroying
  // thread whether or not the event is ever delivered.
  ~CameraCallDoneEvent() override { AcquireHandoff(this); }
  HRESULT code() const { return m_code; }

private:
  HRESULT m_code;
};

// Carries a call's `done` on the user-interface thread: a child of the
// call's receiver, so it goes with it; it runs `done` once and goes.
class CameraCallRelay : public QObject {
public:
  CameraCallRelay(QObject* receiver, std::function<void(HRESULT)> done)
      : QObject(receiver), m_done(std::move(done)) {}

protected:
  bool event(QEvent* event) override {
    if (event->type() != CameraCallDoneEvent::Type())
      return QObject::event(event);
    AcquireHandoff(event);
    const HRESULT code = static_cast<CameraCallDoneEvent*>(event)->code();
    // m_done is moved out before it is called, so done runs at most once even if a second event
    // arrives; deleteLater only schedules the deletion, so calling done afterwards is still valid.
    const std::function<void(HRESULT)> done = std::move(m_done);
    deleteLater();
    if (done)
      done(code);
    return true;
  }

private:
  std::function<void(HRESULT)> m_done;
};

void WorkerLoop(std::stop_token stop, HostCore& core) {
  for (;;) {
    std::unique_ptr<CameraJob> job;
    {
      std::unique_lock<std::mutex> lock(core.lock);
      // The stop-aware wait returns false when a stop is requested while the queue is empty.
      if (!core.work.wait(lock, stop, [&core] { return !core.jobs.empty(); }))
        return;
      // A stop that arrives with jobs still queued also ends the loop; those jobs stay for Stop to
      // drop.
      if (stop.stop_requested())
        return;
      job = std::move(core.jobs.front());
      core.jobs.pop_front();
      // The running state is set under the same lock as the pop, so IsWorking never sees the job
      // as neither queued nor running, and Stop can always find the running take and slot.
      core.jobRunning = true;
      if (job->type == CConnectedCameraHost::JobSynchronizedTake) {
        core.runningTake = job->ticket.take();
        core.runningSlot = job->ticket.slot();
      }
    }
    bool interrupted = false;
    try {
      switch (job->type) {
      case CConnectedCameraHost::JobTakePicture:
        TakePicture(core, *job);
        break;
      case CConnectedCameraHost::JobSynchronizedTake:
        // Returns true when the stop interrupted the take; the loop ends once the running state is
        // cleared.
        interrupted = SynchronizedTake(core, *job, stop);
        break;
      case CConnectedCameraHost::JobDownloadPicture:
        DownloadPicture(core, *job);
        break;
      case CConnectedCameraHost::JobCameraCall:
        job->call(*core.camera, stop);
        break;
      case CConnectedCameraHost::JobErasePicture:
        EraseSavedPicture(core, *job);
        break;
      default:
        break;
      }
    } catch (...) {
      // The jobs catch what the camera throws; this keeps a failed post or
      // allocation in a handler from ending the thread with terminate.
    }
    // A camera call's last "Loading" percentage (a capability test's
    // pictures) must not outlive it: unlike a take's picture, nothing else
    // the call posts clears the window's loading pane.
    const bool call = job->type == CConnectedCameraHost::JobCameraCall;
    // The job is destroyed while jobRunning is still true, so everything it owns is gone before
    // IsWorking can report the host idle.
    job.reset();
    // The exchange resets the flag after every job, but only a camera call posts -1 to clear the
    // pane.
    if (core.loadingShown.exchange(false) && call)
      core.Post(StatusLoading, -1);
    {
      const std::lock_guard<std::mutex> guard(core.lock);
      core.runningTake.reset();
      core.runningSlot = -1;
      core.jobRunning = false;
    }
    // After the loop ends, the thread's lambda runs the farewell and signals the end.
    if (interrupted || stop.stop_requested())
      return;
  }
}

} // namespace

CConnectedCameraHost::CConnectedCameraHost(ICameraHiLevel* camera, std::chrono::milliseconds stopDeadline,
                                           std::chrono::milliseconds startWait)
    : m_stopDeadline(stopDeadline), m_startWait(startWait), m_core(std::make_shared<HostCore>()) {
  // The core owns the camera from here on.
  m_core->camera.reset(camera);
  ReserveTarselEventTypes();
}

CConnectedCameraHost::~CConnectedCameraHost() {
  Stop();
}

ICameraHiLevel* CConnectedCameraHost::GetCamera() const {
  return m_core ? m_core->camera.get() : nullptr;
}

bool CConnectedCameraHost::Start(QObject* receiver, HWND window) {
  // Start succeeds once: it is refused after Stop, while a worker exists, or when no camera was
  // given.
  if (m_stopped || m_worker.joinable() || !m_core->camera)
    return false;
  // The camera reports to the core, which outlives this host when the
  // worker has to be left running.
  const bool initialised = m_core->camera->InitCameraObject(m_core.get(), window) == 0;
  {
    std::shared_ptr<EventSink> sink = EventSink::Create(receiver);
    const std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->sink = std::move(sink);
  }
  auto started = std::make_shared<std::promise<void>>();
  std::future<void> startedFuture = started->get_future();
  try {
    // The lambda holds its own shared_ptr to the core, so the core and camera outlive the host
    // when Stop abandons the worker.
    m_worker = std::jthread([core = m_core, started](std::stop_token stop) {
      started->set_value();
      WorkerLoop(stop, *core);
      core->RunFarewell(stop);
      core->end.Finished();
    });
  } catch (const std::system_error& error) {
    // A failure to create the thread arrives as std::system_error with an errno value, which is
    // turned into a Win32 HRESULT for ThrowError.
    ThrowError(static_cast<HRESULT>(Win32FromErrno(error.code().value())), "Cannot start the camera worker.");
  }
  // Waits at most m_startWait for the thread to begin running; a timeout is not reported.
  startedFuture.wait_for(m_startWait);
  return initialised;
}

bool CConnectedCameraHost::Queue(std::int32_t type, const ICamExtraCommand* command, std::int32_t index,
                                 CSyncTakeTicket ticket, CameraCall call, bool keepForSave,
                                 CardPicture erase) {
  // Only Stop sets m_stopped; after RequestStop, jobs are still accepted until Stop runs.
  if (m_stopped)
    return false;
  auto job = std::make_unique<CameraJob>();
  job->type = type;
  // A copy is taken, so the caller's command may go away once this returns.
  if (command)
    job->command = std::make_unique<CCamExtraCommand>(*command);
  job->index = index;
  job->ticket = std::move(ticket);
  job->call = std::move(call);
  job->keepForSave = keepForSave;
  job->erase = std::move(erase);
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->jobs.push_back(std::move(job));
  }
  // Notified after the lock is released, so the woken worker does not block on the mutex straight
  // away.
  m_core->work.notify_one();
  return true;
}

bool CConnectedCameraHost::IsWorking() const {
  if (!m_core)
    return false;
  const std::lock_guard<std::mutex> guard(m_core->lock);
  return m_core->jobRunning || !m_core->jobs.empty();
}

void CConnectedCameraHost::QueueTakePicture(const ICamExtraCommand* command, bool keepForSave) {
  Queue(JobTakePicture, command, -1, {}, {}, keepForSave);
}

void CConnectedCameraHost::QueueSynchronizedTake(CSyncTakeTicket ticket, const ICamExtraCommand* command,
                                                 bool keepForSave) {
  Queue(JobSynchronizedTake, command, -1, std::move(ticket), {}, keepForSave);
}

void CConnectedCameraHost::QueueErase(CardPicture picture) {
  // A picture that is not known to the card queues nothing.
  if (picture.IsKnown())
    Queue(JobErasePicture, nullptr, -1, {}, {}, false, std::move(picture));
}

void CConnectedCameraHost::QueueDownload(std::int32_t index) {
  Queue(JobDownloadPicture, nullptr, index, {});
}

bool CConnectedCameraHost::QueueCameraCall(CameraCall call) {
  // An empty call is refused without queuing anything.
  return call && Queue(JobCameraCall, nullptr, -1, {}, std::move(call));
}

bool CConnectedCameraHost::QueueCameraCall(std::function<void()> work, QObject* receiver,
                                           std::function<void(HRESULT)> done) {
  if (m_stopped || !receiver)
    return false;
  // The relay is a child of the receiver, so it is destroyed along with the receiver.
  std::shared_ptr<EventSink> sink = EventSink::Create(new CameraCallRelay(receiver, std::move(done)));
  return QueueCameraCall([work = std::move(work), sink](ICameraHiLevel&, std::stop_token) {
    HRESULT code = 0;
    try {
      if (work)
        work();
    } catch (...) {
      // Any exception from work becomes an HRESULT through CodeOf; 0 is posted when work succeeds
      // or is empty.
      code = CodeOf(std::current_exception());
    }
    sink->Post(new CameraCallDoneEvent(code));
  });
}

void CConnectedCameraHost::OnStatus(std::int32_t code, std::intptr_t argument) {
  PostStatus(code, argument);
}

BOOL CConnectedCameraHost::PostStatus(std::int32_t code, std::intptr_t argument) {
  if (!m_core) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return m_core->Post(code, argument);
}

IPictureFromCamera* CConnectedCameraHost::GetPicture(std::int32_t index) const {
  // -1 stands for the current picture; with an empty series that is still -1, and the method
  // returns nullptr.
  if (index == -1)
    index = m_current;
  if (index < 0 || static_cast<std::size_t>(index) >= m_series.size())
    return nullptr;
  return m_series[static_cast<std::size_t>(index)].get();
}

std::int32_t CConnectedCameraHost::GetPictureCount() const {
  return static_cast<std::int32_t>(m_series.size());
}

bool CConnectedCameraHost::HasPictures() const {
  return !m_series.empty();
}

IPictureFromCamera* CConnectedCameraHost::NextPicture() {
  // With an empty series m_current is -1 and the count is 0, so 0 >= 0 gives nullptr.
  if (m_current + 1 >= GetPictureCount())
    return nullptr;
  ++m_current;
  return GetPicture(m_current);
}

IPictureFromCamera* CConnectedCameraHost::PreviousPicture() {
  if (m_current <= 0)
    return nullptr;
  --m_current;
  return GetPicture(m_current);
}

bool CConnectedCameraHost::IsAtFirst() const {
  // A series of fewer than two pictures is at its first and its last picture at once.
  return m_series.size() < 2 || m_current == 0;
}

bool CConnectedCameraHost::IsAtLast() const {
  return m_series.size() < 2 || m_current == GetPictureCount() - 1;
}

bool CConnectedCameraHost::DeletePicture(std::int32_t index) {
  if (index == -1)
    index = m_current;
  if (index < 0 || index >= GetPictureCount())
    return false;
  // The reference keeps the picture alive across the release and erase, so TellEnded can still
  // pass it on.
  const CRefPtr<IPictureFromCamera> deleted = m_series[static_cast<std::size_t>(index)];
  const bool marked = IsMarkedOrHeld(deleted.get());
  ReleasePicture(deleted.get());
  m_series.erase(m_series.begin() + index);
  // Drops the mark of the deleted picture; it is passed as ended below, only if it was marked or
  // held.
  ForgetMarksOutsideSeries({});
  // For a series of 3 with current 2: deleting index 2 leaves count 2, so current becomes 1;
  // deleting index 0 also moves current to 1, so it keeps the same picture.
  if (index == m_current && m_current >= GetPictureCount())
    --m_current;
  else if (index < m_current)
    --m_current;
  if (marked)
    TellEnded({deleted});
  return true;
}

void CConnectedCameraHost::ClearPictures() {
  // Every held picture plus each unsaved one that is not held, so no picture is listed twice.
  std::vector<CRefPtr<IPictureFromCamera>> ended(m_held.begin(), m_held.end());
  for (const UnsavedMark& mark : m_unsaved)
    if (!IsHeld(mark.picture))
      ended.emplace_back(mark.picture);
  m_series.clear();
  m_held.clear();
  m_unsaved.clear();
  m_current = -1;
  TellEnded(ended);
}

void CConnectedCameraHost::AddToSeries(IPictureFromCamera* picture) {
  if (!picture)
    return;
  // The exchange makes a replace happen once per MarkSeriesForReplace call, at the next picture
  // added.
  if (std::exchange(m_replaceSeries, false)) {
    // Held pictures exist nowhere else, and unsaved ones that no queued
    // save follows wait for the user: they stay.
    std::vector<CRefPtr<IPictureFromCamera>> dropped;
    std::erase_if(m_series, [&](const CRefPtr<IPictureFromCamera>& entry) {
      const UnsavedMark* mark = FindMark(entry.get());
      // For example, a picture marked with a save queued is dropped and reported as ended, an
      // unmarked one is dropped silently, and a marked one with no save queued stays.
      const bool drop = !IsHeld(entry.get()) && !(mark && !mark->saveQueued);
      if (drop && mark)
        dropped.push_back(entry);
      return drop;
    });
    ForgetMarksOutsideSeries(dropped);
  }
  m_series.emplace_back(picture);
  // The newest picture always becomes the current one.
  m_current = GetPictureCount() - 1;
}

void CConnectedCameraHost::HoldPicture(IPictureFromCamera* picture) {
  if (!picture || IsHeld(picture))
    return;
  m_held.emplace_back(picture);
  // A held picture that is already in the series keeps its place; otherwise it is appended, and
  // becomes current only when nothing was.
  if (InSeries(picture))
    return;
  m_series.emplace_back(picture);
  if (m_current < 0)
    m_current = 0;
}

// Removes the hold only; the picture stays in the series.
void CConnectedCameraHost::ReleasePicture(IPictureFromCamera* picture) {
  std::erase_if(m_held,
                [picture](const CRefPtr<IPictureFromCamera>& entry) { return entry.get() == picture; });
}

bool CConnectedCameraHost::IsHeld(IPictureFromCamera* picture) const {
  return std::any_of(m_held.begin(), m_held.end(),
                     [picture](const CRefPtr<IPictureFromCamera>& entry) { return entry.get() == picture; });
}

const CConnectedCameraHost::UnsavedMark* CConnectedCameraHost::FindMark(IPictureFromCamera* picture) const {
  const auto found = std::find_if(m_unsaved.begin(), m_unsaved.end(),
                                  [picture](const UnsavedMark& mark) { return mark.picture == picture; });
  return found == m_unsaved.end() ? nullptr : &*found;
}

bool CConnectedCameraHost::InSeries(IPictureFromCamera* picture) const {
  return std::any_of(m_series.begin(), m_series.end(),
                     [picture](const CRefPtr<IPictureFromCamera>& entry) { return entry.get() == picture; });
}

void CConnectedCameraHost::ForgetMarksOutsideSeries(const std::vector<CRefPtr<IPictureFromCamera>>& dropped) {
  // Only marks are removed here; the handler hears about just the pictures passed in.
  std::erase_if(m_unsaved, [this](const UnsavedMark& mark) { return !InSeries(mark.picture); });
  TellEnded(dropped);
}

bool CConnectedCameraHost::IsMarkedOrHeld(IPictureFromCamera* picture) const {
  return FindMark(picture) || IsHeld(picture);
}

void CConnectedCameraHost::SetUnsavedEndHandler(std::function<void(IPictureFromCamera*)> handler) {
  m_unsavedEnded = std::move(handler);
}

void CConnectedCameraHost::SetArrivalHandler(std::function<void(IPictureFromCamera&)> handler) {
  const std::lock_guard<std::mutex> guard(m_core->lock);
  m_core->arrival = std::move(handler);
}

void CConnectedCameraHost::TellEnded(const std::vector<CRefPtr<IPictureFromCamera>>& pictures) {
  if (!m_unsavedEnded)
    return;
  for (const CRefPtr<IPictureFromCamera>& picture : pictures)
    m_unsavedEnded(picture.get());
}

void CConnectedCameraHost::MarkUnsaved(IPictureFromCamera* picture, bool saveQueued) {
  // Only pictures in the series can be marked; marking a picture again only updates saveQueued.
  if (!picture || !InSeries(picture))
    return;
  const auto found = std::find_if(m_unsaved.begin(), m_unsaved.end(),
                                  [picture](const UnsavedMark& mark) { return mark.picture == picture; });
  if (found != m_unsaved.end())
    found->saveQueued = saveQueued;
  else
    m_unsaved.push_back({picture, saveQueued});
}

void CConnectedCameraHost::MarkSaved(IPictureFromCamera* picture) {
  // A picture that is neither marked nor held is ignored, and the handler is not called.
  if (!picture || !IsMarkedOrHeld(picture))
    return;
  // Keeps the picture alive across the erase and release, in case those held the last reference to
  // it.
  const CRefPtr<IPictureFromCamera> saved(picture);
  std::erase_if(m_unsaved, [picture](const UnsavedMark& mark) { return mark.picture == picture; });
  ReleasePicture(picture);
  TellEnded({saved});
}

std::vector<IPictureFromCamera*> CConnectedCameraHost::UnsavedPictures(bool waitingOnly) const {
  std::vector<IPictureFromCamera*> pictures;
  for (const CRefPtr<IPictureFromCamera>& entry : m_series) {
    const UnsavedMark* mark = FindMark(entry.get());
    // With waitingOnly, the list is the marked pictures without a queued save, plus the held ones;
    // otherwise it is every marked picture, in series order.
    const bool wanted = waitingOnly ? (mark && !mark->saveQueued) || IsHeld(entry.get()) : mark != nullptr;
    if (wanted)
      pictures.push_back(entry.get());
  }
  return pictures;
}

std::uint64_t CConnectedCameraHost::GetHeldBytes() const {
  std::uint64_t bytes = 0;
  for (const CRefPtr<IPictureFromCamera>& picture : m_held)
    if (const auto data = picture->GetDataSnapshot())
      bytes += data->size();
  return bytes;
}

void CConnectedCameraHost::MarkSeriesForReplace() {
  m_replaceSeries = true;
}

std::int32_t CConnectedCameraHost::SetZoomDivisor(std::int32_t divisor) {
  // Returns the previous divisor.
  return std::exchange(m_zoomDivisor, divisor);
}

void CConnectedCameraHost::RequestStop(CameraCall farewell,
                                       std::optional<std::chrono::milliseconds> deadline) {
  // Only the first request counts; a later one cannot change the farewell or the deadline.
  if (m_stopped || m_stopBy)
    return;
  m_stopWait = deadline.value_or(m_stopDeadline);
  // The deadline is fixed now; Stop waits until this time rather than starting a fresh wait.
  m_stopBy = std::chrono::steady_clock::now() + m_stopWait;
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    m_core->farewell = std::move(farewell);
  }
  m_core->stopping = true;
  if (m_worker.joinable())
    m_worker.request_stop();
}

void CConnectedCameraHost::Stop() {
  if (std::exchange(m_stopped, true))
    return;
  // Without an earlier RequestStop, the deadline is counted from now.
  const auto stopBy = m_stopBy.value_or(std::chrono::steady_clock::now() + m_stopDeadline);
  // The pictures go with the host, not by the user's choice: the window hears nothing.
  m_unsavedEnded = nullptr;
  ClearPictures();
  std::shared_ptr<EventSink> sink;
  std::deque<std::unique_ptr<CameraJob>> dropped;
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    sink = m_core->sink;
    dropped.swap(m_core->jobs);
  }
  // The window is closing: nothing reaches it from now on.
  sink->Detach();
  // Jobs that never ran go unrun; their tickets report their cameras.
  dropped.clear();
  // A host whose worker never started has nothing to wait for.
  if (!m_worker.joinable()) {
    m_core.reset();
    return;
  }
  m_core->stopping = true;
  m_worker.request_stop();
  // JoinBy waits until stopBy at the latest.
  if (m_core->end.JoinBy(m_worker, stopBy)) {
    // A worker that ended before the farewell was given leaves it here; the
    // camera is idle now.
    m_core->RunFarewell({});
    m_core.reset();
    return;
  }
  // The worker is stuck in a camera call. It keeps the core (and the
  // camera) and ends on its own; its synchronized take does not wait for it.
  std::shared_ptr<CSynchronizedTake> take;
  int slot = -1;
  {
    const std::lock_guard<std::mutex> guard(m_core->lock);
    take = m_core->runningTake;
    slot = m_core->runningSlot;
  }
  if (take) {
    // The stuck camera's slot is both arrived and failed, so the take's other cameras are not left
    // waiting for it.
    take->Arrive(slot);
    take->Complete(slot, E_FAIL);
  }
  WriteErrorInfo(("A camera worker did not stop within " + std::to_string(m_stopWait.count()) +
                  " ms; it was left to end on its own.")
                     .c_str());
  m_abandoned = true;
  // Only the host's reference goes; the worker's copy keeps the core and the camera until the
  // worker ends.
  m_core.reset();
}

} // namespace tarsel::host

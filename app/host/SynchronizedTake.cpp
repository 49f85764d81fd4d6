/*
 * Coordinates one picture taken by several camera hosts at once. Create builds a take of
 * cameraCount slots, and TakePictureAllCameras queues one ticket per host in slot order; each
 * worker then calls Arrive, WaitForAll and Complete for its slot. The per-slot flags, both
 * counters and the state are kept under m_lock. The state leaves Gathering once: to Released when
 * every slot arrived, or to Expired when a waiter's barrier time ran out. Camera failures and the
 * final report go to the result receiver through an EventSink, which is detached after the final
 * report.
 */
#include "app/host/SynchronizedTake.h"

#include "app/host/ConnectedCameraHost.h"
#include "app/host/EventSink.h"
#include "app/host/TarselEvents.h"
#include "platform/Win32Error.h"

namespace tarsel::host {

// Each per-slot vector has cameraCount entries, and m_pending starts at that count, so the final
// report waits for every slot.
CSynchronizedTake::CSynchronizedTake(const Params& params)
    : m_count(params.cameraCount), m_barrier(params.barrier), m_pictureCounter(params.pictureCounter),
      m_saveFlag(params.saveFlag), m_cameraNames(params.cameraNames),
      m_results(EventSink::Create(params.resultReceiver)),
      m_arrived(static_cast<std::size_t>(params.cameraCount), false),
      m_completed(static_cast<std::size_t>(params.cameraCount), false),
      m_ticketGiven(static_cast<std::size_t>(params.cameraCount), false), m_pending(params.cameraCount) {}

CSynchronizedTake::~CSynchronizedTake() = default;

std::shared_ptr<CSynchronizedTake> CSynchronizedTake::Create(const Params& params) {
  // Fewer than one camera gives no take, which also keeps the vector sizes above from coming from
  // a negative count.
  if (params.cameraCount < 1)
    return nullptr;
  ReserveTarselEventTypes();
  // Always owned by a shared_ptr, since TakeTicket relies on shared_from_this.
  return std::shared_ptr<CSynchronizedTake>(new CSynchronizedTake(params));
}

std::shared_ptr<CSynchronizedTake>
CSynchronizedTake::TakePictureAllCameras(std::span<CConnectedCameraHost* const> hosts,
                                         const ICamExtraCommand* command, const Params& params) {
  // The upper bound keeps the host count within the int cameraCount.
  if (hosts.empty() || hosts.size() > 0x7FFFFFFFu)
    return nullptr;
  for (CConnectedCameraHost* host : hosts) {
    if (!host)
      return nullptr;
  }
  // The count always comes from the hosts, whatever params said.
  Params forTake = params;
  forTake.cameraCount = static_cast<int>(hosts.size());
  std::shared_ptr<CSynchronizedTake> take = Create(forTake);
  if (!take)
    return nullptr;
  int slot = 0;
  for (CConnectedCameraHost* host : hosts)
    host->QueueSynchronizedTake(take->TakeTicket(slot++), command);
  return take;
}

CSyncTakeTicket CSynchronizedTake::TakeTicket(int slot) {
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    // Each slot yields one ticket. A repeated or out-of-range slot gets an empty ticket.
    if (slot < 0 || slot >= m_count || m_ticketGiven[static_cast<std::size_t>(slot)])
      return {};
    m_ticketGiven[static_cast<std::size_t>(slot)] = true;
  }
  return CSyncTakeTicket(shared_from_this(), slot);
}

int CSynchronizedTake::pending() const {
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_pending;
}

bool CSynchronizedTake::expired() const {
  const std::lock_guard<std::mutex> guard(m_lock);
  return m_state == State::Expired;
}

void CSynchronizedTake::Arrive(int slot) {
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (slot < 0 || slot >= m_count || m_arrived[static_cast<std::size_t>(slot)])
      return;
    m_arrived[static_cast<std::size_t>(slot)] = true;
    ++m_arrivedCount;
    // A repeated arrival was already ignored above. Only the last of all arrivals releases a take
    // that is still gathering; with three cameras, the third one does.
    if (m_state != State::Gathering || m_arrivedCount < m_count)
      return;
    m_state = State::Released;
  }
  m_changed.notify_all();
}

CSyncTakeTicket::WaitResult CSynchronizedTake::WaitForAll(std::stop_token stop) {
  // Each waiter measures the barrier from its own call.
  const auto deadline = std::chrono::steady_clock::now() + m_barrier;
  std::unique_lock<std::mutex> lock(m_lock);
  m_changed.wait_until(lock, stop, deadline, [this] { return m_state != State::Gathering; });
  if (m_state == State::Released)
    return CSyncTakeTicket::WaitResult::Released;
  if (m_state == State::Expired)
    return CSyncTakeTicket::WaitResult::TimedOut;
  // A stop while the take still gathers leaves the state alone, so the other cameras keep waiting.
  if (stop.stop_requested())
    return CSyncTakeTicket::WaitResult::Interrupted;
  // This camera's time is up: nobody of this take fires any more.
  m_state = State::Expired;
  lock.unlock();
  m_changed.notify_all();
  return CSyncTakeTicket::WaitResult::TimedOut;
}

void CSynchronizedTake::Complete(int slot, HRESULT code) {
  bool last = false;
  {
    const std::lock_guard<std::mutex> guard(m_lock);
    // Each slot completes once; a repeat or an out-of-range slot changes nothing.
    if (slot < 0 || slot >= m_count || m_completed[static_cast<std::size_t>(slot)])
      return;
    m_completed[static_cast<std::size_t>(slot)] = true;
    last = --m_pending == 0;
    // Posting under the lock keeps the camera reports of a take in front of
    // its final report, whichever threads complete.
    if (code != 0) {
      const auto index = static_cast<std::size_t>(slot);
      // A slot with no name is reported with an empty one.
      m_results->Post(new SaveResultEvent(SaveResultEvent::kFailed, code,
                                          index < m_cameraNames.size() ? m_cameraNames[index] : ""));
    }
    if (last)
      m_results->Post(new SaveResultEvent(SaveResultEvent::kTakeEnded, 0));
  }
  // After the final report the sink posts nothing more.
  if (last)
    m_results->Detach();
}

} // namespace tarsel::host

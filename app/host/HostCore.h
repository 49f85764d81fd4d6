// What a camera host and its worker share (see HostCore below).
#pragma once

#include "app/core/ICameraHiLevel.h"
#include "app/host/CameraJob.h"
#include "app/host/CameraStatusCodes.h"
#include "app/host/EventSink.h"
#include "app/host/SynchronizedTake.h"
#include "app/host/TarselEvents.h"
#include "env/BrantelTakeError.h"
#include "platform/Win32Error.h"
#include "platform/WorkerEnd.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>

namespace tarsel::host {

// Everything the worker touches. Shared by the host and its worker, so a
// worker left running past its deadline keeps it alive; the last owner
// deletes the camera.
struct HostCore : public _ISdkCallback {
  std::unique_ptr<ICameraHiLevel> camera;
  std::shared_ptr<EventSink> sink = EventSink::Create(nullptr);

  std::mutex lock;
  std::condition_variable_any work;
  std::deque<std::unique_ptr<CameraJob>> jobs;
  // The worker's end, which a stop waits for up to its deadline.
  platform::WorkerEnd end;
  // The take of the synchronized job that runs now; a stop that gives the
  // worker up reports this camera's part of it as failed.
  std::shared_ptr<CSynchronizedTake> runningTake;
  int runningSlot = -1;
  // A job taken from the queue has not ended yet.
  bool jobRunning = false;
  // The camera reported loading progress since the last job ended; any
  // thread the camera calls back on sets it.
  std::atomic<bool> loadingShown{false};
  // The host asked the worker to stop: a take in hand keeps its picture on
  // the card, since nobody will hold it.
  std::atomic<bool> stopping{false};
  // Called on the worker with each picture that no card keeps the moment it
  // is transferred, before it is posted (the window's copy of it starts
  // there); set before the worker starts.
  std::function<void(IPictureFromCamera&)> arrival;
  // The window's last call on the camera, run once after the last job
  // (under `lock` until taken).
  std::function<void(ICameraHiLevel&, std::stop_token)> farewell;

  ~HostCore() {
    try {
      camera.reset();
    } catch (...) {
      // The camera's destructor must not take the worker or the program down.
    }
  }

  void OnStatus(std::int32_t code, std::intptr_t argument) override { Post(code, argument); }

  // Runs the farewell once, if one was given and not run yet; what it
  // throws is dropped (the camera is being left either way).
  void RunFarewell(std::stop_token stop) {
    std::function<void(ICameraHiLevel&, std::stop_token)> call;
    {
      const std::lock_guard<std::mutex> guard(lock);
      call = std::move(farewell);
      farewell = nullptr;
    }
    if (!call || !camera)
      return;
    try {
      call(*camera, stop);
    } catch (...) {
      // The camera is left either way.
    }
  }

  void Arrived(IPictureFromCamera& picture, const CardPicture& card, bool leftInCamera) {
    if (arrival && !card.IsKnown() && !leftInCamera)
      arrival(picture);
  }

  std::shared_ptr<EventSink> currentSink() {
    const std::lock_guard<std::mutex> guard(lock);
    return sink;
  }

  BOOL Post(std::int32_t code, std::intptr_t argument, CRefPtr<IPictureFromCamera> picture = {},
            CSyncTakeTicket ticket = {}, CardPicture card = {}, bool leftInCamera = false) {
    if (code == StatusLoading)
      loadingShown = argument >= 0;
    const std::shared_ptr<EventSink> target = currentSink();
    auto* event = new CameraStatusEvent(code, argument, std::move(picture), std::move(ticket));
    event->setCard(std::move(card), leftInCamera);
    if (target->Post(event))
      return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }

  // Inside jobs a status that cannot be posted ends the job.
  void PostOrThrow(std::int32_t code, std::intptr_t argument) {
    if (!Post(code, argument))
      ThrowError(static_cast<HRESULT>(GetLastError()));
  }
};

} // namespace tarsel::host

// The camera window as the Canon dialog tests need it: one real Canon camera
// on the stand-in, whose calls run one after the other on the window's worker
// thread, as a camera host runs them (a call queued while the one before is
// still ending waits for it); the takes asked for are counted, a take ends
// when the test says so.
#pragma once

#include "app/cameras/canon/CanonCDWr.h"
#include "app/cameras/canon/CanonResultGuard.h"
#include "app/core/ITarselCallback.h"
#include "app/host/CameraWindow.h"
#include "app/host/TarselEvents.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tarsel::canon::test {

class CanonDialogWindow : public QWidget, public ICameraWindow, public _ITarselCallback {
public:
  explicit CanonDialogWindow(CanonCD_Wr& camera) : m_camera(camera) {}
  // The worker is told to stop (the calls still queued run with that stop
  // asked) and joined before the window's children go.
  ~CanonDialogWindow() override {
    m_worker.request_stop();
    m_worker.join();
  }

  bool QueueCameraCall(tarsel::host::CameraCall call) override {
    Queue([this, call](std::stop_token stop) { call(m_camera, stop); });
    return true;
  }
  bool QueueCameraCall(std::function<void()> work, QObject* receiver,
                       std::function<void(HRESULT)> done) override {
    Queue([this, work, receiver = QPointer<QObject>(receiver), done](std::stop_token) {
      const HRESULT code = tarsel::canon::GuardResult(work);
      QMetaObject::invokeMethod(
          this, [receiver, done, code] { receiver ? done(code) : void(); }, Qt::QueuedConnection);
    });
    return true;
  }
  void SetWaitingWindow(QObject* window) override { m_waiting = window; }
  void ClearWaitingWindow(QObject* window) override {
    if (m_waiting == window)
      m_waiting = nullptr;
  }
  void SetWaitingEvent(std::shared_ptr<CWaitEvent>) override {}
  void ClearWaitingEvent(const std::shared_ptr<CWaitEvent>&) override {}
  bool QueueTakePicture(const ICamExtraCommand*) override { return ++takes, true; }
  bool NotifyWaitingWindow(HRESULT code, std::intptr_t value) override {
    if (!m_waiting)
      return false;
    QCoreApplication::postEvent(m_waiting, new tarsel::host::CameraJobDoneEvent(code, value));
    return true;
  }
  void RestartSession() override {}
  void SetDownloading(bool) override {}
  void ShowLoadingPercent(std::int32_t) override {}
  void PostCommand(UINT) override {}
  void PostOpenCameraSettings(std::int32_t) override {}
  _ITarselCallback* StatusCallback() override { return this; }
  bool HasPreviewWindow() override { return previewOpen; }
  std::int32_t SetZoomDivisor(std::int32_t divisor) override { return divisor; }
  void BeginFocusSeries() override {}
  void ShowPictureIndex(long, long) override {}

  bool QueryContinue(int) override { return true; }
  bool SetStatusText(const char*) override { return true; }
  void SuspendPreview(bool) override {}

  bool previewOpen = false;
  int takes = 0;

private:
  using Call = std::function<void(std::stop_token)>;

  void Queue(Call work) {
    {
      const std::lock_guard<std::mutex> guard(m_lock);
      m_queued.push_back(std::move(work));
    }
    m_wake.notify_one();
  }

  void Work(std::stop_token stop) {
    for (;;) {
      Call call;
      {
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_wake.wait(lock, stop, [this] { return !m_queued.empty(); }))
          return;
        call = std::move(m_queued.front());
        m_queued.pop_front();
      }
      call(stop);
    }
  }

  CanonCD_Wr& m_camera;
  QPointer<QObject> m_waiting;
  std::mutex m_lock;
  std::condition_variable_any m_wake;
  std::deque<Call> m_queued;
  // Last: it starts once the rest is there.
  std::jthread m_worker{[this](std::stop_token stop) { Work(stop); }};
};

} // namespace tarsel::canon::test

#include "app/host/CameraLossNotice.h"

#include "app/host/TarselEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <atomic>
#include <utility>
#include <vector>

namespace tarsel::host {
namespace {

const QEvent::Type kCameraLost = static_cast<QEvent::Type>(QEvent::registerEventType());

// Made by the first listener, on the user-interface thread, as a child of
// the application object; announcements are posted to it.
class LossHub : public QObject {
public:
  explicit LossHub(QObject* parent);
  ~LossHub() override;

  void add(QObject* receiver, std::function<void()> call) {
    m_listeners.push_back({receiver, std::move(call)});
  }

protected:
  bool event(QEvent* event) override;

private:
  struct Listener {
    QPointer<QObject> receiver;
    std::function<void()> call;
  };
  void tellListeners();

  std::vector<Listener> m_listeners;
};

std::atomic<LossHub*>& hub() {
  static std::atomic<LossHub*> instance{nullptr};
  return instance;
}

LossHub::LossHub(QObject* parent) : QObject(parent) {
  hub() = this;
}

LossHub::~LossHub() {
  hub() = nullptr;
}

bool LossHub::event(QEvent* event) {
  // Posted from another thread: taken over before it is read.
  AcquireHandoff(event);
  if (event->type() != kCameraLost)
    return QObject::event(event);
  tellListeners();
  return true;
}

void LossHub::tellListeners() {
  std::erase_if(m_listeners, [](const Listener& listener) { return !listener.receiver; });
  // A listener may add another: call a copy.
  const std::vector<Listener> now = m_listeners;
  for (const Listener& listener : now) {
    if (!listener.receiver)
      continue;
    try {
      listener.call();
    } catch (...) {
      // Nothing passes through the event loop; listeners report their own failures.
    }
  }
}

} // namespace

void AnnounceCameraLoss() {
  if (LossHub* receiver = hub().load())
    PostToUserInterfaceThread(receiver, new QEvent(kCameraLost));
}

void ListenForCameraLoss(QObject* receiver, std::function<void()> listener) {
  if (!receiver || !listener || !QCoreApplication::instance())
    return;
  LossHub* listeners = hub().load();
  if (!listeners)
    listeners = new LossHub(QCoreApplication::instance());
  listeners->add(receiver, std::move(listener));
}

} // namespace tarsel::host

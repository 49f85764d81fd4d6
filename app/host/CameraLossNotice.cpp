#include "app/host/CameraLossNotice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>
#include <vector>

namespace tarsel::host {
namespace {

struct Listener {
  QPointer<QObject> receiver;
  std::function<void()> call;
};

// Used on the user-interface thread only.
std::vector<Listener>& listeners() {
  static std::vector<Listener> list;
  return list;
}

void tellListeners() {
  std::erase_if(listeners(), [](const Listener& listener) { return !listener.receiver; });
  // A listener may add another: call a copy.
  const std::vector<Listener> now = listeners();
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
  QCoreApplication* application = QCoreApplication::instance();
  if (!application)
    return;
  QMetaObject::invokeMethod(application, &tellListeners, Qt::QueuedConnection);
}

void ListenForCameraLoss(QObject* receiver, std::function<void()> listener) {
  if (receiver && listener)
    listeners().push_back({receiver, std::move(listener)});
}

} // namespace tarsel::host

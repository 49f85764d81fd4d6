// A camera that left without a device notification of its own: a family
// whose SDK tells it so (an event, or a call failing with the device gone)
// announces the loss here, and the frame hears it as a device removal (a
// refresh that shows the camera's window disconnected).
//
// Threads: AnnounceCameraLoss may be called from any thread, a call-back of
// an SDK among them, while the application object lives; the listeners run
// on the user-interface thread in a later turn of its event loop, one turn
// per announcement. ListenForCameraLoss on that thread only, once the
// application object is made. Before the first listener an announcement
// goes nowhere.
#pragma once

#include <functional>

class QObject;

namespace tarsel::host {

void AnnounceCameraLoss();
// Calls `listener` for every later announcement while `receiver` lives.
void ListenForCameraLoss(QObject* receiver, std::function<void()> listener);

} // namespace tarsel::host

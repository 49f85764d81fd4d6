/*
 * Gives save-outcome events one Qt event type, builds each event from its outcome, code, picture
 * reference, target and camera, and calls host::AcquireHandoff on it when it is destroyed.
 */
#include "app/saving/SaveOutcomeEvent.h"

#include "app/host/TarselEvents.h"

#include <utility>

namespace tarsel::saving {

QEvent::Type SaveOutcomeEvent::Type() {
  // A function-local static is registered only on the first call, so every event and every
  // receiver sees the same type.
  static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
  return registered;
}

SaveOutcomeEvent::SaveOutcomeEvent(SaveOutcome outcome, HRESULT code, CRefPtr<IPictureFromCamera> picture,
                                   std::string target, std::string camera)
    : QEvent(Type()), m_outcome(outcome), m_code(code), m_picture(std::move(picture)),
      m_target(std::move(target)), m_camera(std::move(camera)) {}

SaveOutcomeEvent::~SaveOutcomeEvent() {
  host::AcquireHandoff(this);
}

} // namespace tarsel::saving

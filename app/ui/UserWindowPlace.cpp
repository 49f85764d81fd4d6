#include "app/ui/UserWindowPlace.h"

#include "app/ui/UiGuard.h"
#include "app/ui/WorkAreaPlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace tarsel::ui {
namespace {

// Tries to put the window back before it is left where the window system keeps it.
constexpr int kMaxTries = 5;

} // namespace

UserWindowPlace::UserWindowPlace(QWidget* window, Store store, std::chrono::milliseconds settleDelay)
    : QObject(window), m_window(window), m_store(std::move(store)) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(settleDelay);
  connect(&m_settle, &QTimer::timeout, this, [this] { Guard(m_window, [this] { OnSettle(); }); });
  window->installEventFilter(this);
}

void UserWindowPlace::ShowAt(std::optional<QPoint> place) {
  m_place = place;
  m_placeIsUsers = place.has_value();
  m_settled = false;
  m_tries = 0;
  if (m_place)
    m_window->setGeometry(QRect(Target(), m_window->size()));
  m_window->show();
  m_window->raise();
  m_settle.start();
}

QPoint UserWindowPlace::Contents() const {
  // A window's pos() and move() are its frame's.
  return m_window->geometry().topLeft();
}

QPoint UserWindowPlace::Target() const {
  return ReachablePlace(QRect(*m_place, m_window->size()), m_window).topLeft();
}

bool UserWindowPlace::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_window)
    return false;
  switch (event->type()) {
  // A store that fails on a move asks nobody: the next move stores again.
  case QEvent::Move:
    Quietly([this] { OnMoved(); });
    break;
  case QEvent::Resize:
    Quietly([this] { OnResized(); });
    break;
  case QEvent::Hide:
    m_settle.stop();
    m_settled = false;
    break;
  default:
    break;
  }
  return false;
}

void UserWindowPlace::OnMoved() {
  if (!m_window->isVisible())
    return;
  // Moved while it is being shown: the window system's or the toolkit's
  // doing, undone once the window rests.
  if (!m_settled) {
    m_settle.start();
    return;
  }
  // Where the place puts it (the title-bar rule moved it there): still the user's place.
  if (m_place && Contents() == Target())
    return;
  m_place = Contents();
  m_placeIsUsers = true;
  StorePlace();
}

void UserWindowPlace::OnResized() {
  // The size goes with the place the user gave; a window at rest that was
  // never moved has none to store.
  if (m_settled && m_placeIsUsers && Contents() == Target())
    StorePlace();
}

void UserWindowPlace::OnSettle() {
  if (!m_window->isVisible())
    return;
  const QWindow* handle = m_window->windowHandle();
  if (!handle || !handle->isExposed()) {
    m_settle.start();
    return;
  }
  if (m_place && Contents() != Target() && m_tries < kMaxTries) {
    ++m_tries;
    m_window->setGeometry(QRect(Target(), m_window->size()));
    m_settle.start();
    return;
  }
  // Shown without a place: where it was shown is the program's choice, kept but not stored.
  if (!m_place)
    m_place = Contents();
  m_settled = true;
}

void UserWindowPlace::StorePlace() {
  if (!m_store)
    return;
  tarsel::settings::WindowPlacement placement;
  placement.x = m_place->x();
  placement.y = m_place->y();
  placement.width = m_window->width();
  placement.height = m_window->height();
  m_store(placement);
}

} // namespace tarsel::ui

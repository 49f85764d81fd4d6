// Keeps a tool window at the place the user gave it, and stores only that
// place. Shown at a stored place, the window goes there (moved only by the
// title-bar rule of app/ui/WorkAreaPlacement.h) and is put back there
// whenever the window system or the toolkit moves it while it is being
// shown: a window manager that places a new window itself, a position the
// toolkit reports before the window is framed, a centring over the owner.
// The window has come to rest once it is exposed and no such move came for
// `settleDelay`; from then on a move to another place is the user's, and
// only such a place is handed to `store` (with the window's size). A window
// shown without a stored place keeps where it is shown, stored only once the
// user moves it. A window system that keeps moving the window elsewhere is
// given a few tries, then the window rests where it is.
//
// Threads: user-interface thread only. Failure: a `store` that throws is
// dropped without a box (a drag would raise one for every step); the window
// stays where it is.
#pragma once

#include "app/settings/WindowPlacement.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace tarsel::ui {

class UserWindowPlace : public QObject {
public:
  using Store = std::function<void(const tarsel::settings::WindowPlacement&)>;

  // `window` is a top-level window; the object is its child.
  UserWindowPlace(QWidget* window, Store store,
                  std::chrono::milliseconds settleDelay = std::chrono::milliseconds(300));

  // Shows and raises the window at `place` (the top left of its contents),
  // or where it would show without one.
  void ShowAt(std::optional<QPoint> place);
  // The window is shown and has come to rest.
  bool IsSettled() const { return m_settled; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The top left of the window's contents, as a place is.
  QPoint Contents() const;
  // Where the place puts the window now, by the title-bar rule.
  QPoint Target() const;
  void OnMoved();
  void OnResized();
  void OnSettle();
  void StorePlace();

  QWidget* m_window;
  Store m_store;
  QTimer m_settle;
  std::optional<QPoint> m_place;
  // The place is one the user gave (stored, or moved to).
  bool m_placeIsUsers = false;
  bool m_settled = false;
  int m_tries = 0;
};

} // namespace tarsel::ui

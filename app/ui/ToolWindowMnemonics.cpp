/*
 * Lets a tool window's Alt mnemonics reach its own controls before any shortcut matches, including
 * the parent window's menu bar. The filter sits on the window and on every widget inside it. Each
 * ShortcutOverride or KeyPress with Alt is matched against the visible, enabled buttons and
 * buddied labels of this window. A match is claimed on the override so no shortcut fires, and Run
 * acts on it at the press: a single control is clicked or its buddy focused, and several are
 * cycled through.
 */
#include "app/ui/ToolWindowMnemonics.h"

#include "app/ui/UiGuard.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace tarsel::ui {
namespace {

// What takes the focus for the control's mnemonic.
QWidget* focusTarget(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control))
    return label->buddy();
  return control;
}

// Skips disabled or unfocusable targets and a null buddy, so the key is still claimed but the
// focus does not move.
void focus(QWidget* target) {
  if (target && target->isEnabled() && target->focusPolicy() != Qt::NoFocus)
    target->setFocus(Qt::ShortcutFocusReason);
}

} // namespace

ToolWindowMnemonics::ToolWindowMnemonics(QWidget* window) : QObject(window), m_window(window) {
  Watch(window);
}

void ToolWindowMnemonics::Watch(QWidget* widget) {
  widget->installEventFilter(this);
  // Covers only the widgets present now; those added later are caught by ChildAdded in
  // eventFilter.
  for (QWidget* child : widget->findChildren<QWidget*>())
    child->installEventFilter(this);
}

std::vector<QWidget*> ToolWindowMnemonics::ControlsFor(const QKeyEvent& key) const {
  std::vector<QWidget*> controls;
  if (!(key.modifiers() & Qt::AltModifier))
    return controls;
  const QKeySequence pressed(key.keyCombination());
  for (QWidget* widget : m_window->findChildren<QWidget*>()) {
    // Hidden or disabled widgets, and widgets inside another top-level window under this one,
    // never match.
    if (widget->window() != m_window || !widget->isVisible() || !widget->isEnabled())
      continue;
    QString text;
    if (const auto* button = qobject_cast<QAbstractButton*>(widget))
      text = button->text();
    else if (const auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
      text = label->text();
    if (!text.isEmpty() && QKeySequence::mnemonic(text) == pressed)
      controls.push_back(widget);
  }
  return controls;
}

void ToolWindowMnemonics::Run(const std::vector<QWidget*>& controls) {
  if (controls.size() == 1) {
    QWidget* control = controls.front();
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->animateClick();
      return;
    }
    QWidget* buddy = focusTarget(control);
    focus(buddy);
    if (auto* button = qobject_cast<QPushButton*>(buddy))
      button->animateClick();
    return;
  }
  const auto focused = std::find_if(controls.begin(), controls.end(), [](QWidget* control) {
    return focusTarget(control) && focusTarget(control)->hasFocus();
  });
  // Takes the control after the focused one and wraps around: with three matches and the third
  // focused, focus goes to the first; with none focused, it also goes to the first.
  const auto next = (focused == controls.end() || std::next(focused) == controls.end()) ? controls.begin()
                                                                                        : std::next(focused);
  focus(focusTarget(*next));
  m_window->setAttribute(Qt::WA_KeyboardFocusChange);
}

bool ToolWindowMnemonics::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ChildAdded) {
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
      Quietly([&] { Watch(child); });
    return false;
  }
  if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
    return false;
  // Keys of another window (a list's pop-up) are that window's.
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != m_window)
    return false;
  bool claimed = false;
  Guard(m_window, [&] {
    const std::vector<QWidget*> controls = ControlsFor(*static_cast<QKeyEvent*>(event));
    if (controls.empty())
      return;
    // The override keeps the key from the shortcuts; the press that follows runs it.
    if (type == QEvent::KeyPress)
      Run(controls);
    event->accept();
    claimed = true;
  });
  // True swallows the event, both the override and the press.
  return claimed;
}

} // namespace tarsel::ui

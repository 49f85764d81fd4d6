// Keeps the Alt+letter mnemonics of a tool window's own controls inside the
// window. While a tool window with a parent is active, the toolkit lets the
// shortcuts of the parent's window match too, so the main window's menu
// bar ("&File", "&View" ...) competes with the window's own "&Flash Mode:"
// or "Ad&vanced", and the menu bar, there first, wins. For a key that is the
// mnemonic of one of the window's shown, enabled buttons or labels with a
// buddy, this claims the key before any shortcut is matched and runs the
// mnemonic as the toolkit would: the one control with the key is clicked (a
// label's buddy takes the focus, and is clicked when it is a push button);
// when several controls share the key, each press moves the focus to the
// next of them. Every other key, the main window's commands among them, is
// left alone.
//
// It watches the window and every widget inside it, later ones included, and
// lives as the window's child. User-interface thread only.
#pragma once

#include <QObject>

#include <vector>

class QKeyEvent;
class QWidget;

namespace tarsel::ui {

class ToolWindowMnemonics : public QObject {
public:
  explicit ToolWindowMnemonics(QWidget* window);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Watch(QWidget* widget);
  // The window's controls whose mnemonic is this key, in the window's order.
  std::vector<QWidget*> ControlsFor(const QKeyEvent& key) const;
  void Run(const std::vector<QWidget*>& controls);

  QWidget* m_window;
};

} // namespace tarsel::ui

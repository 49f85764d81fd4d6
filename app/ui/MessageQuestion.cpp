/*
 * Asks the user a question in a plain message box and returns the answer as IDOK, IDYES, IDNO or
 * IDCANCEL. When SetAskUserHook has set a non-empty hook, that hook answers instead of the box; it
 * gets the text, buttons and icon but not the parent or caption.
 */
#include "app/ui/MessageQuestion.h"

#include "app/ui/ResText.h"
#include "plainui/PlainMessageBox.h"

#include <QCoreApplication>

#include <utility>

namespace tarsel::ui {
namespace {

// A function-local static, so every caller shares one hook, and it stays empty until
// SetAskUserHook sets one.
AskUserHook& Hook() {
  static AskUserHook hook;
  return hook;
}

QMessageBox::StandardButtons ToQt(Buttons buttons) {
  switch (buttons) {
  case Buttons::Ok:
    return QMessageBox::Ok;
  case Buttons::OkCancel:
    return QMessageBox::Ok | QMessageBox::Cancel;
  case Buttons::YesNo:
    return QMessageBox::Yes | QMessageBox::No;
  case Buttons::YesNoCancel:
    return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

QMessageBox::Icon ToQt(Icon icon) {
  switch (icon) {
  case Icon::Information:
    return QMessageBox::Information;
  case Icon::Question:
    return QMessageBox::Question;
  case Icon::Warning:
    return QMessageBox::Warning;
  case Icon::Error:
    return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

int FromQt(int button) {
  switch (button) {
  case QMessageBox::Ok:
    return IDOK;
  case QMessageBox::Yes:
    return IDYES;
  case QMessageBox::No:
    return IDNO;
  // Cancel and any other button the box reports become IDCANCEL.
  default:
    return IDCANCEL;
  }
}

} // namespace

int AskUser(QWidget* parent, const QString& text, Buttons buttons, Icon icon, const QString& caption) {
  if (const AskUserHook hook = Hook())
    return hook(text, buttons, icon);
  // An empty caption falls back to the application's name.
  return FromQt(plainui::PlainMessageBox::ask(
      parent, ToQt(icon), caption.isEmpty() ? QCoreApplication::applicationName() : caption, text,
      ToQt(buttons)));
}

int AskUser(QWidget* parent, unsigned stringId, Buttons buttons, Icon icon) {
  return AskUser(parent, ResText(stringId), buttons, icon);
}

AskUserHook SetAskUserHook(AskUserHook hook) {
  // Returns the hook it replaced, so a caller can put it back later; an empty hook brings the box
  // back.
  return std::exchange(Hook(), std::move(hook));
}

} // namespace tarsel::ui

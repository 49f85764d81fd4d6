// Small helpers of the dialogs: a control named after its resource id
// ("control<id>", the name tests find it by), a label that shows its text
// as written, a label that wraps its text, a label whose mnemonic gives the
// focus to its control, a form whose fields keep their natural width, a
// dialog's frame, and a window kept wide enough for its title.
// User-interface thread only.
#pragma once

#include <QString>

class QDialog;
class QFormLayout;
class QLabel;
class QWidget;

namespace tarsel::ui {

// The Help button of the program's dialogs.
inline constexpr int IDC_HELP = 1035;

QString ControlName(int id);

template <class Widget> Widget* NamedControl(Widget* widget, int id) {
  widget->setObjectName(ControlName(id));
  return widget;
}

// A label that never reads its text as markup: every label that can show a
// camera's, a picture's or a folder's text is one (a label otherwise takes
// a text that looks like markup for markup, and loads the images it names).
QLabel* PlainLabel(const QString& text, QWidget* parent);
// A plain label that wraps its text.
QLabel* WrappedLabel(const QString& text, QWidget* parent);
// A plain label beside `buddy` (made in the buddy's parent): its "&" marks the
// mnemonic that focuses the buddy, instead of showing as text.
QLabel* BuddyLabel(const QString& text, QWidget* buddy);
// A form layout whose number fields and short text fields do not stretch
// across a wide dialog.
QFormLayout* NaturalWidthForm();
// A dialog's frame: a title and a close button, no minimise, maximise or
// context-help button, and the size its contents need (not resizable).
void UseDialogFrame(QDialog* dialog);
// Keeps the window (its vertical box layout made) at least as wide as its
// title bar needs for the whole title beside the frame's buttons, at most the
// screen's width; a later title is followed. Its height stays what its
// contents ask.
void FitWindowTitle(QWidget* window);

} // namespace tarsel::ui

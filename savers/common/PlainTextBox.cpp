/*
 * Builds a PlainMessageBox over the owner and runs it modally, returning the value exec gives for
 * the user's button.
 */
#include "savers/common/PlainTextBox.h"

#include "plainui/PlainMessageBox.h"

namespace tarsel::savers {

int AskAsPlainText(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButtons buttons) {
  plainui::PlainMessageBox box(icon, caption, text, buttons, owner);
  return box.exec();
}

} // namespace tarsel::savers

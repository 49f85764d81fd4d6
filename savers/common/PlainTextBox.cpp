#include "savers/common/PlainTextBox.h"

namespace tarsel::savers {

int AskAsPlainText(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, QString(), buttons, owner);
  // The format first: the text is never laid out as markup, not even once.
  box.setTextFormat(Qt::PlainText);
  box.setText(text);
  return box.exec();
}

} // namespace tarsel::savers

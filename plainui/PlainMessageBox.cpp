#include "plainui/PlainMessageBox.h"

namespace tarsel::plainui {

PlainMessageBox::PlainMessageBox(Icon icon, const QString& title, const QString& text,
                                 StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, QString(), buttons, parent) {
  // The format first: the text must never be laid out as markup, not even once.
  setTextFormat(Qt::PlainText);
  setText(text);
}

} // namespace tarsel::plainui

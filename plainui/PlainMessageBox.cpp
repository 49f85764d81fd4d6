#include "plainui/PlainMessageBox.h"

#include <QPointer>

namespace tarsel::plainui {

PlainMessageBox::PlainMessageBox(Icon icon, const QString& title, const QString& text,
                                 StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, QString(), buttons, parent) {
  // The format first: the text must never be laid out as markup, not even once.
  setTextFormat(Qt::PlainText);
  setText(text);
}

int PlainMessageBox::ask(QWidget* parent, Icon icon, const QString& title, const QString& text,
                         StandardButtons buttons, StandardButton defaultButton) {
  // On the heap: a parent closed while the question waits deletes its
  // children, and must not delete a stack object.
  const QPointer<QMessageBox> box = new PlainMessageBox(icon, title, text, buttons, parent);
  if (defaultButton != NoButton)
    box->setDefaultButton(defaultButton);
  const int answer = box->exec();
  if (!box)
    return Cancel;
  delete box.data();
  return answer;
}

} // namespace tarsel::plainui

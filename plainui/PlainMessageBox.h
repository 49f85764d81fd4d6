// The message box of the program and the saver plug-ins: its text is shown as
// written, never read as markup. Box texts carry camera names, owner texts,
// file names and server replies; read as markup, an image tag in one of them
// would make the box load whatever file it names. Every box of the programs
// is asked here. User-interface thread only.
#pragma once

#include <QMessageBox>

namespace tarsel::plainui {

class PlainMessageBox : public QMessageBox {
public:
  // Shows the box modally over `parent` and returns the button the user
  // chose; Cancel when the box went with its parent while it waited (the
  // program ended by a signal, say).
  static int ask(QWidget* parent, Icon icon, const QString& title, const QString& text,
                 StandardButtons buttons, StandardButton defaultButton = NoButton);

private:
  PlainMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                  QWidget* parent);
};

} // namespace tarsel::plainui

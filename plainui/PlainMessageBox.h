// The message box of the program and the saver plug-ins: its text is shown as
// written, never read as markup. Box texts carry camera names, owner texts,
// file names and server replies; read as markup, an image tag in one of them
// would make the box load whatever file it names. User-interface thread only.
#pragma once

#include <QMessageBox>

namespace tarsel::plainui {

class PlainMessageBox : public QMessageBox {
public:
  PlainMessageBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                  QWidget* parent = nullptr);
};

} // namespace tarsel::plainui

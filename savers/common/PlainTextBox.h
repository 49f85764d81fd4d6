// The savers' message box: asks with a text shown as written, never read as
// markup (the texts carry file names, folders and server replies; read as
// markup, an image tag in one would make the box load the file it names).
// User-interface thread only.
#pragma once

#include <QMessageBox>

namespace tarsel::savers {

// Shows the box modally over `owner`; the button the user chose.
int AskAsPlainText(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text,
                   QMessageBox::StandardButtons buttons);

} // namespace tarsel::savers

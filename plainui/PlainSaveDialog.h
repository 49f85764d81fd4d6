// The save dialog of the program and the saver plug-ins: a plain file
// dialog that asks itself, with the file's name shown as written, whether to
// replace a file that exists. The file dialog's own question reads the name
// as markup, so a file that another user left in a shared folder, named like
// an image tag, would make the question load or allocate whatever the tag
// asks for. User-interface thread only.
#pragma once

#include "plainui/PlainFileDialog.h"

namespace tarsel::plainui {

class PlainSaveDialog : public PlainFileDialog {
public:
  explicit PlainSaveDialog(QWidget* parent, const QString& folder = QString(),
                           const QString& filter = QString());

protected:
  // The user's choice: a file that exists is kept, and the dialog stays open,
  // unless the user answers Yes to the question.
  void accept() override;
};

} // namespace tarsel::plainui

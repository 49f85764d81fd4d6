// Where the file saver's dialogs (the save-file dialog, "Save Whole Series")
// start: the first folder of `named` that is set, in the dialog's own order,
// else the root folder of direct saves, else the user's Pictures folder;
// never the empty text, which would mean the program's working directory,
// where the user would not look for the pictures. Any thread.
#pragma once

#include "savers/file/FileSaverSettings.h"

#include <initializer_list>
#include <string>

namespace tarsel::filesaver {

std::string SaveStartFolder(std::initializer_list<std::string> named, const FileSaverSettings& values);

} // namespace tarsel::filesaver

/*
 * Resolves the starting folder of the dialogs from the named candidates, the saver's root setting
 * and the system Pictures location.
 */
#include "savers/file/SaveStartFolder.h"

#include <QFile>
#include <QStandardPaths>

namespace tarsel::filesaver {

std::string SaveStartFolder(std::initializer_list<std::string> named, const FileSaverSettings& values) {
  for (const std::string& folder : named)
    if (!folder.empty())
      return AbsolutePath(folder);
  if (!values.rootDir.empty())
    return values.rootDir;
  // encodeName turns the Qt path into local file-name bytes.
  return QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)).toStdString();
}

} // namespace tarsel::filesaver

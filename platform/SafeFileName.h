// The one rule by which a name that comes from a camera or a user becomes a
// file name inside its folder. The savers, Download All and the rescue
// folder write a camera's file name through it, so one picture gets one name
// wherever it goes (the rescue folder, which holds every camera's pictures,
// puts the camera's name and a space before it).
//
// Any thread; each call uses only its argument.
#pragma once

#include "tarselplatform_export.h"

#include <string>
#include <string_view>

namespace tarsel::platform {

// A piece of a file name (a prefix, an extension): the path separators '/'
// and '\' (a separator on the cameras' and many servers' file systems) and
// the control characters become '_': C0 and DEL, and the C1 controls
// (U+0080 to U+009F) written as UTF-8, which a terminal may obey when a
// listing prints the name.
TARSELPLATFORM_EXPORT std::string safeFileNamePart(std::string_view text);

// A whole file name or folder level: as safeFileNamePart, and its leading
// dots become '_' too, so that it names no folder level ("." or ".."), no
// hidden file and none of the writers' temporary files. An empty text stays
// empty.
TARSELPLATFORM_EXPORT std::string safeFileName(std::string_view text);

} // namespace tarsel::platform

// Which process wrote a file that outlives it (the mark beside a rescued
// picture), as one line of text, and whether that writer is gone. The line
// names the machine as the temporary names do (a digest of the boot id and
// the process-id namespace, temporaryMachine), the process id, and when the
// process started, so that a later process given the same id is not taken
// for the writer.
//
// Any thread.
#pragma once

#include "tarselplatform_export.h"

#include <string>
#include <string_view>

#include <sys/types.h>

namespace tarsel::platform {

// The line that names this process: "<machine> <pid> <start>".
TARSELPLATFORM_EXPORT std::string thisWriter();

// Whether the writer a line of thisWriter names is gone: a line of another
// form (an older writer's, or none at all), another machine part (an earlier
// boot, or a namespace whose processes cannot be looked at from here), no
// process of that id, or one that started at another time. This process's
// own line is never gone.
TARSELPLATFORM_EXPORT bool writerIsGone(std::string_view line);

// Whether no process of that id exists on this machine.
TARSELPLATFORM_EXPORT bool processIsGone(pid_t pid);

} // namespace tarsel::platform

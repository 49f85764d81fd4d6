// Which process wrote a file that outlives it (the mark beside a rescued
// picture, a temporary copy), and the one rule by which a start judges
// whether that writer is gone. A mark names its writer in one line: the
// machine as the temporary names do (a digest of the boot id and the
// process-id namespace, temporaryMachine), the process id, and when the
// process started, so that a later process given the same id is not taken
// for the writer; a temporary name gives the machine and the process id.
//
// The rule: a file last changed before this boot began is a gone writer's,
// whatever its machine part (a power cut, a reboot). On this boot and in
// this process-id namespace a writer is gone when no process has its id,
// when that process is a zombie (ended, not yet reaped), or when it started
// after the file last changed (for a mark: when it started at another time
// than the mark says). A writer of another machine part whose file is of
// this boot may still run: another process-id namespace (a sandbox on the
// same home) cannot be looked into from here, so it is never gone until a
// reboot.
//
// The savers' clean-up of temporary files (removeOwnLeftovers) deletes, so
// it asks less: only this machine part, a writer of no process at all.
//
// Any thread.
#pragma once

#include "tarselplatform_export.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tarsel::platform {

// The line that names this process: "<machine> <pid> <start>".
TARSELPLATFORM_EXPORT std::string thisWriter();

// The writer of a file as its name or mark gives it, and when the file
// last changed (its modification time: a writer changes it with every write).
struct FileWriter {
  std::string_view machine;
  pid_t pid = 0;
  // When the process started, in clock ticks after boot; 0 when not known.
  std::uint64_t start = 0;
  timespec changed{};
};

// Whether the writer is gone by the rule above. This process is never gone.
TARSELPLATFORM_EXPORT bool writerIsGone(const FileWriter& writer);

// The same for a mark's line as thisWriter wrote it: a line of another form
// (an older writer's, or one a power cut left empty) is a gone writer's.
TARSELPLATFORM_EXPORT bool writerIsGone(std::string_view line, const timespec& changed);

// Whether no process of that id exists on this machine.
TARSELPLATFORM_EXPORT bool processIsGone(pid_t pid);

} // namespace tarsel::platform

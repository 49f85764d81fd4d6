// The names of the temporary files that whole-file writes make before the
// rename, and the one check that decides which of them a writer may remove
// as a leftover of a writer that was killed.
//
// A name is "." base ".tarsel-" machine "-" pid "-" count "-" attempt ".tmp".
// `machine` stands for the machine and the process-id namespace the writer
// ran in (16 hexadecimal digits, a digest of the boot id, or of the host name
// where there is none, and of the namespace), so that a process id is only
// ever judged where it was given: a folder shared by two computers or by two
// containers holds names of other machines, and those are never removed.
// Names of the older pattern, without the machine, are never removed either.
//
// Any thread.
#pragma once

#include "tarselplatform_export.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace tarsel::platform {

// A leftover is removed only once it is this old: a writer that is slow, or
// that another process-id view cannot see, has long renamed its file by then.
inline constexpr std::chrono::seconds kLeftoverMinimumAge{300};

// This machine's part of the names; empty when the machine cannot be told
// (its names then carry "unknown", and nothing is ever removed).
TARSELPLATFORM_EXPORT const std::string& temporaryMachine();

// A temporary name (no folder) for the final name `base` (bounded to 160
// characters), this process and machine, a count unique in the process and
// the caller's attempt.
TARSELPLATFORM_EXPORT std::string temporaryFileName(std::string_view base, int attempt);

struct TemporaryNameParts {
  std::string_view machine;
  pid_t writer = 0;
};

// The machine and writer of a name of the pattern; nothing for any other name.
TARSELPLATFORM_EXPORT std::optional<TemporaryNameParts> parseTemporaryFileName(std::string_view name);

// One folder entry as the check sees it.
struct LeftoverEntry {
  std::string_view name;
  bool regular = false;
  uid_t owner = 0;
  // Since the entry last changed; negative for a time in the future.
  std::chrono::seconds age{0};
};

// Who asks: the machine part of its names, its user and process, and how it
// learns whether a process of its machine is gone (asked last, if at all).
struct LeftoverAsker {
  std::string_view machine;
  uid_t user = 0;
  pid_t self = 0;
  std::function<bool(pid_t)> writerGone;
};

// Whether `entry` is a leftover that `asker` may remove: a regular file of the
// pattern, the asker's user's, named on the asker's machine, at least
// kLeftoverMinimumAge old, whose writer is another process that is gone.
TARSELPLATFORM_EXPORT bool isOwnLeftover(const LeftoverEntry& entry, const LeftoverAsker& asker);

// Removes the leftovers of `folder` that this process may remove as above.
// Failures are ignored.
TARSELPLATFORM_EXPORT void removeOwnLeftovers(const std::string& folder);

} // namespace tarsel::platform

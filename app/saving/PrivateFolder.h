// A folder of this user's own that nobody else can reach or swap, for files
// kept outside the data folder (the rescue folder's second place under
// /var/tmp): made 0700 when missing; an existing one must be a folder itself
// (a symbolic link there is never followed) and belong to this user, and
// loses whatever access it gave to group and others. The folder above it
// must not let others rename it away: one that others may write to must be
// sticky, as /var/tmp is.
//
// Any thread; each call touches only the path it is given.
#pragma once

#include <string>

namespace tarsel::saving {

// 0 when `path` is such a folder now; else the errno of the refusal: ELOOP
// for a symbolic link, EPERM for another owner or an unsafe folder above it,
// ENOTDIR for something else at its place, or that of the failed call. With
// `create` false a missing folder is not made (ENOENT).
int MakePrivateFolder(const std::string& path, bool create = true);

} // namespace tarsel::saving

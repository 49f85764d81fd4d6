// A folder of this user's own that nobody else can reach or swap, for files
// kept outside the data folder (the rescue folder's second place under
// /var/tmp): made 0700 when missing; an existing one must be a folder itself
// (a symbolic link there is never followed) and belong to this user, and
// loses whatever access it gave to group and others. The folder above it
// must not let others rename it away: one that others may write to must be
// sticky, as /var/tmp is.
//
// When another user (or anything that is not such a folder) holds the
// name, the user's own folder is one beside it, "<path>.XXXXXX", made with
// mkdtemp and passing the same check; such folders are found again by name.
//
// Any thread; each call touches only the path it is given and the folders
// beside it of that name.
#pragma once

#include <string>
#include <vector>

namespace tarsel::saving {

// 0 when `path` is such a folder now; else the errno of the refusal: ELOOP
// for a symbolic link, EPERM for another owner or an unsafe folder above it,
// ENOTDIR for something else at its place, or that of the failed call. With
// `create` false a missing folder is not made (ENOENT).
int MakePrivateFolder(const std::string& path, bool create = true);

// The folder of this user's own for `path`: `path` itself when
// MakePrivateFolder makes or accepts it; else the first folder beside it
// that passes the check, else a fresh one made beside it. Empty, with
// `refused` set to the errno of the refusal of `path`, when there is none.
std::string MakeOwnFolder(const std::string& path, int& refused);

// Those of `path` and the folders beside it that pass the check now (none
// is made), `path` first, the others by name.
std::vector<std::string> OwnFolders(const std::string& path);

} // namespace tarsel::saving

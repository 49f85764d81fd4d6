/*
 * Checks, or makes, a folder that only this user owns and reaches. MakePrivateFolder vets the
 * parent's mode and can create the folder 0700. It then lstats the path, opens it without
 * following links and compares device and inode, so the entry it checked is the one it opened.
 * Finally it requires this user as owner and strips group and other access. MakeOwnFolder falls
 * back to a mkdtemp-style sibling, reusing the first existing one that passes. OwnFolders lists
 * every folder that passes.
 */
#include "app/saving/PrivateFolder.h"

#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::saving {
namespace {

// Examples: "/var/tmp/tarsel" gives "/var/tmp", "/tarsel" gives "/", and "tarsel" gives ".".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// "x/tarsel/" would check "x/tarsel" as its own parent, and a trailing
// slash makes lstat follow a link.
std::string WithoutTrailingSlashes(std::string path) {
  // A lone "/" is kept, and "x/tarsel//" becomes "x/tarsel".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

constexpr std::string_view kBesideSuffix = ".XXXXXX";

// The folders beside `path` named as mkdtemp names them, by name, that
// pass the check.
std::vector<std::string> OwnFoldersBeside(const std::string& path) {
  std::vector<std::string> found;
  const std::size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string parent = ParentOf(path);
  DIR* folder = ::opendir(parent.c_str());
  if (!folder)
    return found;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    // With base "tarsel", a name matches when it is six plus seven characters long, starts with
    // "tarsel" and has a dot right after it. The six characters after the dot are not checked.
    if (name.size() == base.size() + kBesideSuffix.size() && name.starts_with(base) &&
        name[base.size()] == '.')
      found.push_back((parent == "/" ? "" : parent) + "/" + std::string(name));
  }
  ::closedir(folder);
  // Sorting makes "first passing sibling" the same on every call. Each candidate is checked
  // without being made, so a link, a non-folder or another user's folder drops out.
  std::sort(found.begin(), found.end());
  std::erase_if(found, [](const std::string& beside) { return MakePrivateFolder(beside, false) != 0; });
  return found;
}

} // namespace

int MakePrivateFolder(const std::string& given, bool create) {
  const std::string path = WithoutTrailingSlashes(given);
  if (path.empty())
    return ENOENT;
  struct stat above {};
  if (::stat(ParentOf(path).c_str(), &above) != 0)
    return errno;
  // Others who may write above could rename the folder away and put their own at its place.
  if ((above.st_mode & S_IWOTH) != 0 && (above.st_mode & S_ISVTX) == 0)
    return EPERM;
  // An entry that already exists (EEXIST) goes through the same checks as one just made.
  if (create && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return errno;
  struct stat entry {};
  if (::lstat(path.c_str(), &entry) != 0)
    return errno;
  if (S_ISLNK(entry.st_mode))
    return ELOOP;
  if (!S_ISDIR(entry.st_mode))
    return ENOTDIR;
  const platform::UniqueFd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid())
    return errno;
  struct stat opened {};
  if (::fstat(folder.get(), &opened) != 0)
    return errno;
  // The entry looked at is the one opened: nothing was swapped in between.
  if (opened.st_dev != entry.st_dev || opened.st_ino != entry.st_ino)
    return EPERM;
  if (opened.st_uid != ::geteuid())
    return EPERM;
  // fchmod runs only when some group or other bit is set; a folder already 0700 is left untouched.
  if ((opened.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
    return errno;
  return 0;
}

std::string MakeOwnFolder(const std::string& given, int& refused) {
  const std::string path = WithoutTrailingSlashes(given);
  // refused keeps the errno for `path` itself, even when a sibling folder is returned below.
  refused = MakePrivateFolder(path);
  if (refused == 0)
    return path;
  if (path.empty())
    return {};
  if (std::vector<std::string> beside = OwnFoldersBeside(path); !beside.empty())
    return beside.front();
  // mkdtemp replaces the six Xs in place, so afterwards `made` names the new folder.
  std::string made = path + std::string(kBesideSuffix);
  if (!::mkdtemp(made.data()))
    return {};
  // A fresh folder that fails the check is removed again, so no unusable sibling is left behind.
  if (MakePrivateFolder(made, false) != 0) {
    ::rmdir(made.c_str());
    return {};
  }
  return made;
}

std::vector<std::string> OwnFolders(const std::string& given) {
  const std::string path = WithoutTrailingSlashes(given);
  std::vector<std::string> folders;
  if (path.empty())
    return folders;
  if (MakePrivateFolder(path, false) == 0)
    folders.push_back(path);
  for (std::string& beside : OwnFoldersBeside(path))
    folders.push_back(std::move(beside));
  return folders;
}

} // namespace tarsel::saving

#include "app/saving/PrivateFolder.h"

#include "platform/UniqueFd.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarsel::saving {
namespace {

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

int MakePrivateFolder(const std::string& given, bool create) {
  // "x/tarsel/" would check "x/tarsel" as its own parent, and a trailing
  // slash makes lstat follow a link.
  std::string path = given;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (path.empty())
    return ENOENT;
  struct stat above {};
  if (::stat(ParentOf(path).c_str(), &above) != 0)
    return errno;
  // Others who may write above could rename the folder away and put their own at its place.
  if ((above.st_mode & S_IWOTH) != 0 && (above.st_mode & S_ISVTX) == 0)
    return EPERM;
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
  if ((opened.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
    return errno;
  return 0;
}

} // namespace tarsel::saving

/*
 * Finds the user who asked pkexec for root. Only when the effective uid is 0 and PKEXEC_UID holds
 * a whole decimal uid does it look that user up, returning the uid, primary gid, absolute home and
 * group list.
 */
#include "drvconfig/InvokingUser.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace tarsel::drvconfig {

namespace {

// A bound on the groups taken over: far more than any user has.
constexpr int kMaxGroups = 1024;

} // namespace

std::optional<InvokingUser> FindInvokingUser() {
  const char* uidText = std::getenv("PKEXEC_UID");
  if (::geteuid() != 0 || !uidText)
    return std::nullopt;
  uid_t uid = 0;
  const char* end = uidText + std::strlen(uidText);
  const auto [stop, error] = std::from_chars(uidText, end, uid);
  // The whole text must parse: "1000x" stops before its end and "" stops at its start, so both
  // give no user.
  if (error != std::errc() || stop != end || stop == uidText)
    return std::nullopt;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
      found->pw_dir[0] != '/')
    return std::nullopt;
  InvokingUser user;
  user.uid = uid;
  user.gid = found->pw_gid;
  user.home = found->pw_dir;
  int count = kMaxGroups;
  user.groups.resize(static_cast<std::size_t>(count));
  // Past kMaxGroups groups getgrouplist fails, and the list falls back to the primary group alone.
  if (getgrouplist(found->pw_name, found->pw_gid, user.groups.data(), &count) < 0)
    count = 0;
  user.groups.resize(static_cast<std::size_t>(count));
  if (user.groups.empty())
    user.groups.push_back(found->pw_gid);
  return user;
}

} // namespace tarsel::drvconfig

// The user who asked for the elevation. Started through pkexec the program
// runs as root with root's home and environment, but the camera models to
// serve are the ones that user chose, in the user's own registry, which is
// the user's file and is read with the user's rights (UserRegistryCopy.h).
// Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarsel::drvconfig {

struct InvokingUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups; // the user's groups, the primary one included
  std::string home;          // an absolute path
};

// The user of PKEXEC_UID when the program runs as root; none when it does
// not, when the variable is not a number or names no user with a home.
std::optional<InvokingUser> FindInvokingUser();

} // namespace tarsel::drvconfig

#include "platform/testsupport/OwnTestHome.h"

#include "platform/testsupport/TestSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace tarsel::test {

namespace {

// Set before main and never freed: the exit handler reads it after the
// program's static objects are gone.
std::string* madeHome = nullptr;
pid_t madeBy = 0;

void removeOwnHome() {
  // A child forked by a case that leaves through exit() removes nothing.
  if (!madeHome || ::getpid() != madeBy)
    return;
  std::error_code error;
  std::filesystem::remove_all(*madeHome, error);
}

// The variables naming `home` or a place below it, with their values.
std::vector<std::pair<std::string, std::string>> placesIn(const std::string& home) {
  std::vector<std::pair<std::string, std::string>> found;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
      continue;
    const std::string value = text.substr(equals + 1);
    if (value == home || value.starts_with(home + "/"))
      found.emplace_back(text.substr(0, equals), value);
  }
  return found;
}

// Before the program's own static objects, which may read the environment.
__attribute__((constructor(101))) void useOwnHome() {
  const char* given = std::getenv("HOME");
  if (!given || !*given || !liesBelowTestHome(given))
    return;
  const std::string home = given;
  std::error_code error;
  std::filesystem::create_directories(home, error);
  std::string made = home + "/run.XXXXXX";
  if (error || !::mkdtemp(made.data())) {
    std::fprintf(stderr, "No home of the test process's own below \"%s\": %s; the test's home is shared.\n",
                 home.c_str(), error ? error.message().c_str() : std::strerror(errno));
    return;
  }
  for (const auto& [name, value] : placesIn(home))
    ::setenv(name.c_str(), (made + value.substr(home.size())).c_str(), 1);
  madeHome = new std::string(made);
  madeBy = ::getpid();
  std::atexit(removeOwnHome);
}

} // namespace

const std::string& ownTestHome() {
  static const std::string none;
  return madeHome ? *madeHome : none;
}

} // namespace tarsel::test

// The test helper that clears a test's settings and data before a case: it
// removes only folders below the build's test home, whatever the environment
// names; and the home of each test process's own.
#include "platform/testsupport/TestSupport.h"
#include "platform/testsupport/OwnTestHome.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;
using tarsel::test::ScopedEnv;

namespace {

// A folder of this test's own below the build's test home, removed at the end.
struct FolderInTestHome {
  FolderInTestHome() {
    fs::create_directories(tarsel::test::buildTestHome());
    std::string name = tarsel::test::buildTestHome() + "/forget-XXXXXX";
    if (!mkdtemp(name.data()))
      throw std::runtime_error("mkdtemp failed below the test home");
    path = name;
  }
  ~FolderInTestHome() { fs::remove_all(path); }
  std::string path;
};

// The failures the helper reported, caught so that they do not fail this test.
std::vector<std::string> failuresOfForgetting() {
  testing::TestPartResultArray failures;
  {
    const testing::ScopedFakeTestPartResultReporter catching(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    tarsel::test::forgetEarlierSettingsAndData();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < failures.size(); ++i)
    messages.emplace_back(failures.GetTestPartResult(i).message());
  return messages;
}

} // namespace

TEST(TestSupport, ForgettingEarlierDataRemovesOnlyFoldersBelowTheBuildsTestHomeAndSaysWhatItRefused) {
  const FolderInTestHome made;
  const tarsel::test::TempDir outside;
  const std::string registry = made.path + "/registry";
  const std::string share = outside.file("share");
  for (const std::string& folder : {registry, share}) {
    fs::create_directories(folder);
    tarsel::test::writeFile(folder + "/kept.txt", "earlier run");
  }
  fs::create_directory_symlink(share, made.path + "/link");

  // A data folder elsewhere (a program run by hand, outside CTest), reached
  // through a link or a climb out of the test home, or none: one failure
  // naming it, and neither folder touched.
  for (const std::optional<std::string>& data :
       {std::optional<std::string>(share), std::optional<std::string>(made.path + "/link"),
        std::optional<std::string>(made.path + "/../../../../../../../../../.." + share),
        std::optional<std::string>()}) {
    const ScopedEnv registryDir("TARSEL_REGISTRY_DIR", registry);
    const ScopedEnv dataHome("XDG_DATA_HOME", data);
    const std::vector<std::string> failures = failuresOfForgetting();
    ASSERT_EQ(failures.size(), 1u) << data.value_or("(unset)");
    EXPECT_NE(failures[0].find(data ? "Nothing was removed: XDG_DATA_HOME \"" + *data + "\" is not below"
                                    : "Nothing was removed: XDG_DATA_HOME is not set"),
              std::string::npos)
        << failures[0];
    EXPECT_EQ(tarsel::test::readFile(share + "/kept.txt"), "earlier run");
    EXPECT_EQ(tarsel::test::readFile(registry + "/kept.txt"), "earlier run");
  }

  // All below the test home: all go, silently, and nothing else.
  const ScopedEnv registryDir("TARSEL_REGISTRY_DIR", registry);
  const ScopedEnv dataHome("XDG_DATA_HOME", made.path + "/share");
  const ScopedEnv machineHive("TARSEL_MACHINE_REGISTRY", made.path + "/machine.reg");
  fs::create_directories(made.path + "/share");
  tarsel::test::writeFile(made.path + "/machine.reg", "earlier run");
  EXPECT_EQ(failuresOfForgetting(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(registry));
  EXPECT_FALSE(fs::exists(made.path + "/share"));
  EXPECT_FALSE(fs::exists(made.path + "/machine.reg"));
  EXPECT_TRUE(fs::is_symlink(made.path + "/link"));
  EXPECT_EQ(tarsel::test::readFile(share + "/kept.txt"), "earlier run");
}

// Two runs of one build at once give a case's twin the same home from CTest:
// each process works below it in a folder of its own, as the programs it starts do.
TEST(TestSupport, EachTestProcessHasAHomeOfItsOwnThatItsChildrenInherit) {
  const std::string own = tarsel::test::ownTestHome();
  ASSERT_FALSE(own.empty()) << "HOME \"" << getenv("HOME") << "\" is not below the build's test home";
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_TRUE(tarsel::test::liesBelowTestHome(own));
  for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TARSEL_REGISTRY_DIR",
                               "TARSEL_MACHINE_REGISTRY", "TARSEL_RESCUE_SECOND_PLACE"}) {
    const std::string value = getenv(variable) ? getenv(variable) : "(unset)";
    EXPECT_TRUE(value == own || value.starts_with(own + "/")) << variable << "=" << value;
  }
  EXPECT_EQ(tarsel::test::runProgram({"sh", "-c", "printf %s \"$HOME\""}).out, own);
}

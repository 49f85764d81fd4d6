// The test helper that clears a test's settings and data before a case: it
// removes only folders below the build's test home, whatever the environment
// names.
#include "platform/testsupport/TestSupport.h"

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
    std::string templ = tarsel::test::buildTestHome() + "/forget-XXXXXX";
    if (!mkdtemp(templ.data()))
      throw std::runtime_error("mkdtemp failed below the test home");
    path = templ;
  }
  ~FolderInTestHome() { fs::remove_all(path); }
  std::string path;
};

// A folder holding one file, as an earlier run leaves its settings.
std::string filledFolder(const std::string& folder) {
  fs::create_directories(folder);
  tarsel::test::writeFile(folder + "/kept.txt", "earlier run");
  return folder + "/kept.txt";
}

// The failures `forget` reported, caught so that they do not fail this test.
std::vector<std::string> failuresOf(void (*forget)()) {
  testing::TestPartResultArray failures;
  {
    testing::ScopedFakeTestPartResultReporter catching(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    forget();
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
  const std::string registryFile = filledFolder(made.path + "/registry");
  const std::string outsideFile = filledFolder(outside.file("share"));

  // A data folder elsewhere, as when a developer runs the program by hand:
  // one failure naming it, and neither folder touched.
  {
    const ScopedEnv registry("TARSEL_REGISTRY_DIR", made.path + "/registry");
    const ScopedEnv data("XDG_DATA_HOME", outside.file("share"));
    const std::vector<std::string> failures = failuresOf(&tarsel::test::forgetEarlierSettingsAndData);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Nothing was removed: XDG_DATA_HOME \"" + outside.file("share") + "\""),
              std::string::npos)
        << failures[0];
    EXPECT_EQ(tarsel::test::readFile(outsideFile), "earlier run");
    EXPECT_EQ(tarsel::test::readFile(registryFile), "earlier run");
  }

  // A link inside the test home that leads out, a ".." that climbs out, and
  // an unset variable are refused the same way.
  fs::create_directory_symlink(outside.file("share"), made.path + "/link");
  for (const std::optional<std::string>& named :
       {std::optional<std::string>(made.path + "/link"),
        std::optional<std::string>(made.path + "/../../../../../../../../../../.." + outside.file("share")),
        std::optional<std::string>()}) {
    const ScopedEnv registry("TARSEL_REGISTRY_DIR", made.path + "/registry");
    const ScopedEnv data("XDG_DATA_HOME", named);
    const std::vector<std::string> failures = failuresOf(&tarsel::test::forgetEarlierSettingsAndData);
    ASSERT_EQ(failures.size(), 1u) << named.value_or("(unset)");
    EXPECT_NE(failures[0].find(named ? "\"" + *named + "\" is not below" : "XDG_DATA_HOME is not set"),
              std::string::npos)
        << failures[0];
    EXPECT_EQ(tarsel::test::readFile(outsideFile), "earlier run");
    EXPECT_EQ(tarsel::test::readFile(registryFile), "earlier run");
  }
  EXPECT_EQ(failuresOf([] { tarsel::test::removeBelowTestHome(tarsel::test::buildTestHome()); }).size(), 1u);
  EXPECT_TRUE(fs::exists(registryFile));

  // Both below the test home: both go, silently, and nothing else.
  const std::string dataFile = filledFolder(made.path + "/share");
  {
    const ScopedEnv registry("TARSEL_REGISTRY_DIR", made.path + "/registry");
    const ScopedEnv data("XDG_DATA_HOME", made.path + "/share");
    EXPECT_EQ(failuresOf(&tarsel::test::forgetEarlierSettingsAndData), std::vector<std::string>{});
  }
  EXPECT_FALSE(fs::exists(made.path + "/registry"));
  EXPECT_FALSE(fs::exists(made.path + "/share"));
  EXPECT_TRUE(fs::is_symlink(made.path + "/link"));
  EXPECT_EQ(tarsel::test::readFile(outsideFile), "earlier run");
}

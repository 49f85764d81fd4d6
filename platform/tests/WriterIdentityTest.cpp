// The one rule for the writer of a file that outlives it: whatever is from
// before this boot is a gone writer's, a process of this boot is judged by
// its id, its state and its start, and one of another process-id namespace
// may still run.
#include "platform/WriterIdentity.h"
#include "platform/TemporaryFileName.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include <unistd.h>

namespace tarsel::platform {
namespace {

TEST(WriterIdentity, AMarksWriterIsGoneWhenItsFileIsOfAnEarlierBootOrItsProcessIsAnother) {
  timespec now{};
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
  const timespec longAgo{946684800, 0};
  const std::string own = thisWriter();
  const std::string here = temporaryMachine();
  ASSERT_FALSE(here.empty());
  EXPECT_FALSE(writerIsGone(own, now));
  EXPECT_FALSE(writerIsGone(own, longAgo));
  // This process id at another start is an earlier process's.
  const std::uint64_t start = std::stoull(own.substr(own.rfind(' ') + 1));
  EXPECT_TRUE(writerIsGone(here + " " + std::to_string(::getpid()) + " " + std::to_string(start + 1), now));
  // A mark without the start: the running parent wrote one changed after it started, not one before.
  const std::string parent = here + " " + std::to_string(::getppid()) + " 0";
  EXPECT_FALSE(writerIsGone(parent, now));
  EXPECT_TRUE(writerIsGone(parent, longAgo));
  // Another namespace's writer may run until the file is of an earlier boot.
  EXPECT_FALSE(writerIsGone("0123456789abcdef 1 1", now));
  EXPECT_TRUE(writerIsGone("0123456789abcdef 1 1", longAgo));
  for (const char* unreadable : {"", "\n", "unknown", "0123456789abcdef x 1", "0123456789abcdef 0 1 2"})
    EXPECT_TRUE(writerIsGone(unreadable, now)) << unreadable;
}

} // namespace
} // namespace tarsel::platform

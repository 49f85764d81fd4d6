#include "savers/ftp/FtpReplyText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace tarsel::ftp;

namespace {

// The port a 227 reply names, -1 when it is refused.
long passivePort(const std::string& line) {
  std::array<unsigned, 6> numbers{};
  return ParsePassiveReply(line, numbers) ? static_cast<long>(numbers[4] * 256 + numbers[5]) : -1;
}

} // namespace

TEST(FtpReplyText, DataConnectionNumbersAreTakenUpToTheirLimitsAndRefusedPastThem) {
  const struct {
    const char* line;
    long port;
  } passive[] = {
      {"227 Entering Passive Mode (127,0,0,1,0,0)", 0},
      {"227 Entering Passive Mode (255,255,255,255,255,255)", 65535},
      {"227 Entering Passive Mode (127,0,0,1,0,255)", 255},
      {"227 Entering Passive Mode (127,0,0,1,1,0)", 256},
      {"227 Entering Passive Mode (127,0,0,1,256,0)", -1},
      {"227 Entering Passive Mode (127,0,0,1,0,256)", -1},
      {"227 Entering Passive Mode (256,0,0,1,0,1)", -1},
      {"227 Entering Passive Mode (127,0,0,1,0)", -1},
      {"227 =127,0,0,1,4,1", 1025},
  };
  for (const auto& row : passive)
    EXPECT_EQ(passivePort(row.line), row.port) << row.line;

  const struct {
    const char* line;
    unsigned port;
  } extended[] = {
      {"229 Entering Extended Passive Mode (|||65535|)", 65535},
      {"229 Entering Extended Passive Mode (|||65536|)", 0},
      {"229 Entering Extended Passive Mode (|||1|)", 1},
      {"229 Entering Extended Passive Mode (!!!4000!)", 4000},
      {"229 Entering Extended Passive Mode (|||4000)", 0},
      {"229 Entering Extended Passive Mode (||4000|)", 0},
      {"229 Entering Extended Passive Mode (|||4294967297|)", 0},
  };
  for (const auto& row : extended)
    EXPECT_EQ(ParseExtendedPassiveReply(row.line), row.port) << row.line;

  EXPECT_EQ(ParseSizeReply("213 600109"), 600109u);
  EXPECT_EQ(ParseSizeReply("213 18446744073709551615 "), 18446744073709551615u);
  for (const char* refused : {"213 18446744073709551616", "213 1000 bytes", "213 ", "213 -1", "550 1000"})
    EXPECT_EQ(ParseSizeReply(refused), std::nullopt) << refused;
}

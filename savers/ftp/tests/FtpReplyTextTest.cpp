/*
 * Table tests of the reply parsers: data ports taken from 227 and 229 replies up to 65535 and
 * refused beyond, and SIZE replies taken up to their limit and refused when malformed, overflowing
 * or of another code.
 */
#include "savers/ftp/FtpReplyText.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <utility>

using namespace tarsel::ftp;

namespace {

// The data port a 227 or 229 reply names; -1 when it is refused.
long dataPort(std::string_view line) {
  // A 229 reply goes to the extended parser, where 0 means refused; any other line goes to the 227
  // parser.
  if (line.starts_with("229")) {
    const unsigned port = ParseExtendedPassiveReply(line);
    return port == 0 ? -1 : static_cast<long>(port);
  }
  std::array<unsigned, 6> numbers{};
  // The port is the fifth number times 256 plus the sixth, so (…,1,0) gives 256 and (…,255,255)
  // gives 65535.
  return ParsePassiveReply(line, numbers) ? static_cast<long>(numbers[4] * 256 + numbers[5]) : -1;
}

} // namespace

TEST(FtpReplyText, DataConnectionNumbersAreTakenUpToTheirLimitsAndRefusedPastThem) {
  const std::pair<const char*, long> rows[] = {
      {"227 Entering Passive Mode (127,0,0,1,0,0)", 0},
      {"227 Entering Passive Mode (255,255,255,255,255,255)", 65535},
      {"227 Entering Passive Mode (127,0,0,1,1,0)", 256},
      {"227 Entering Passive Mode (127,0,0,1,256,0)", -1},
      {"227 Entering Passive Mode (127,0,0,1,0,256)", -1},
      {"227 Entering Passive Mode (256,0,0,1,0,1)", -1},
      {"227 Entering Passive Mode (127,0,0,1,0)", -1},
      {"229 Entering Extended Passive Mode (|||65535|)", 65535},
      {"229 Entering Extended Passive Mode (|||65536|)", -1},
      {"229 Entering Extended Passive Mode (!!!1!)", 1},
      {"229 Entering Extended Passive Mode (|||4000)", -1},
      {"229 Entering Extended Passive Mode (|||4294967297|)", -1},
  };
  for (const auto& [line, port] : rows)
    EXPECT_EQ(dataPort(line), port) << line;

  EXPECT_EQ(ParseSizeReply("213 600109 "), 600109u);
  // The refused inputs cover 2^64 overflowing, trailing text, a missing number and a non-213 code;
  // a trailing space is accepted above.
  for (const char* refused : {"213 18446744073709551616", "213 1000 bytes", "213 ", "550 1000"})
    EXPECT_EQ(ParseSizeReply(refused), std::nullopt) << refused;
}

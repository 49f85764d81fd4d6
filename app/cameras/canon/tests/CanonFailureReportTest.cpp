/*
 * Checks the failure text built for a Canon camera error and what ReportCanonFailure writes to the
 * error log. ShortenPlaceText is expected to drop a leading return, the argument list and all
 * qualifiers but the last, as the three examples show. The log part points HOME and the XDG
 * folders at a temporary directory, so the log lands there, and checks that control bytes in the
 * owner text arrive escaped.
 */
#include "app/cameras/canon/CanonFailureReport.h"
#include "app/cameras/canon/CanonCDWr.h"
#include "env/BrantelTakeError.h"
#include "env/CamStorageDir.h"
#include "env/FacilityRegistry.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

using tarsel::canon::CanonFailureText;
using tarsel::canon::ShortenPlaceText;

TEST(CanonFailureReport, NamesTheCalledOperationAndTheCamera) {
  EXPECT_EQ(ShortenPlaceText("return m_source->Open()"), "m_source->Open");
  EXPECT_EQ(ShortenPlaceText("return"), "");
  EXPECT_EQ(ShortenPlaceText("sdk.props.GetFlags(x)"), "props.GetFlags");

  // Registering the facility's message table lets the code be printed with its message text; it is
  // unregistered at the end.
  RegisterFacility(0x107, TarselEnvMessageTable());
  const _brantel_take_error error(static_cast<HRESULT>(0x81070080u));
  CanonSourceInfo source;
  source.index = 1;
  CanonCD_Wr unnamed(source);
  EXPECT_EQ(
      CanonFailureText(error, "CanonCD_Wr::InitCameraObject", &unnamed),
      "SDK: CanonCD\r\nERROR: Device not found.(0x81070080) produced by CanonCD_Wr::InitCameraObject\r\n"
      "Camera: unknown (NULL)\r\n");
  source.ownerText = "Owner";
  CanonCD_Wr named(source);
  EXPECT_EQ(CanonFailureText(error, "x", &named),
            "SDK: CanonCD\r\nERROR: Device not found.(0x81070080) produced by x\r\nCamera: Owner\r\n");

  // An owner text that would retitle and clear a terminal and start an entry of its own reaches
  // the log escaped, one line.
  const tarsel::test::TempDir home;
  const tarsel::test::ScopedEnv homeVariable("HOME", home.path());
  const tarsel::test::ScopedEnv data("XDG_DATA_HOME", home.path() + "/.local/share");
  const tarsel::test::ScopedEnv config("XDG_CONFIG_HOME", home.path() + "/.config");
  const tarsel::test::ScopedEnv documents("XDG_DOCUMENTS_DIR", std::nullopt);
  source.ownerText = "Own\x1b]0;t\x07\x1b[2J\r\n*********** 1 ***********\x7f\xc2\x9b\xc3\xa9";
  CanonCD_Wr hostile(source);
  ReportCanonFailure(error, "y", &hostile);
  const std::string log = tarsel::test::readFile(std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt");
  const std::string camera =
      "\r\nCamera: Own\\x1b]0;t\\x07\\x1b[2J\\r\\n*********** 1 ***********\\x7f\\xc2\\x9b\xc3\xa9\r\n\r\n";
  EXPECT_NE(log.find("produced by y" + camera), std::string::npos) << log;
  // No raw escape, bell or delete byte survives, and each line feed still comes with a carriage
  // return, so the owner text adds no line of its own.
  EXPECT_EQ(log.find_first_of(std::string("\x1b\x07\x7f")), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), std::count(log.begin(), log.end(), '\r'));
  UnregisterFacility(0x107);
}

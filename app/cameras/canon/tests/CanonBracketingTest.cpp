// The Canon camera's bracketing series against the SDK stand-in: the bias
// each release is taken with (read from the call log) runs around the
// camera's own value in the family's falling bias table, and the camera's
// value is put back afterwards.
#include "CanonSdkFixture.h"

#include "app/cameras/canon/CanonCDWr.h"
#include "app/core/ConnectedCameras.h"
#include "app/core/IBracketing.h"
#include "app/core/ICapabilitiesCallback.h"
#include "app/core/ISdkCallback.h"
#include "app/pictures/PictureExif.h"
#include "app/pictures/PictureFromCamera.h"
#include "app/pictures/PictureInfoExif.h"
#include "app/settings/TarselSettings.h"
#include "hostapi/ITarselConfigSettings.h"
#include "hostapi/RefPtr.h"

#include <sstream>
#include <tuple>

namespace {

// The full bias list of the family's table (ids falling from -3 to +3 EV).
constexpr const char* kCamera = "[camera]\nexposure_biases = 48,45,44,43,40,37,36,35,32,29,28,27,24,21,20,"
                                "19,16,13,12,11,8,5,4,3,0\nexposure_bias = %d\n";

struct QuietSink : _ISdkCallback {
  void OnStatus(std::int32_t, std::intptr_t) override {}
};

struct QuietReport : _ICapabilitiesCallback {
  bool LogLine(const char*) override { return true; }
  bool LogIndentedLine(const char*) override { return true; }
};

// "time|aperture|bias" as the program shows a picture's EXIF.
std::string exposureOf(IPictureFromCamera& picture) {
  const std::unique_ptr<CTiffBuffer> exif = ExifBlockOf(picture);
  std::string time, aperture, bias;
  if (exif) {
    exif->Parse();
    CPictureInfoExif info(exif.get());
    info.GetExposureTimeText(&time);
    info.GetApertureText(&aperture);
    info.GetExposureBiasText(&bias);
  }
  return time + "|" + aperture + "|" + bias;
}

class CanonBracketing : public tarsel::canon::test::CanonSdkTest {
protected:
  void TearDown() override {
    m_camera.reset();
    CanonSdkTest::TearDown();
  }

  // A bias below 0: the stand-in's default camera; `camera`, when given, instead.
  void Open(int bias, DWORD pictures, const char* camera = nullptr) {
    char config[256];
    std::snprintf(config, sizeof config, kCamera, bias);
    UseCameras(camera ? camera : bias < 0 ? nullptr : config);
    CConnectedCameras list;
    IBaseSDK_Wr* sdk = GetCanonCDSdkWrapper(new CTarselSettings);
    ASSERT_EQ(sdk->EnumerateCameras(nullptr, &list), 1);
    m_camera.reset(static_cast<CanonCD_Wr*>(list.GetAt(0)));
    list.RemoveAt(0);
    ASSERT_EQ(m_camera->InitCameraObject(&m_sink, nullptr), 0) << Log();
    ITarselConfigSettings* user = nullptr;
    ASSERT_EQ(sdk->GetSettings()->GetUserSettings(&user, false), 0);
    EXPECT_EQ(user->SetBracketingParam(1), 0);
    EXPECT_EQ(user->SetBracketingNumPics(pictures), 0);
    user->Release();
  }

  // Runs the series as the camera window does; the bias each release was
  // taken with, and the last bias written. The pictures' exposures, or the
  // failure that ended the series, are in m_pictures.
  std::vector<int> Run(int* last) {
    IBracketing* series = m_camera->GetBracketing();
    EXPECT_NE(series, nullptr);
    if (!series)
      return {};
    m_pictures.clear();
    do {
      CRefPtr<IPictureFromCamera> picture(new CPictureFromCamera);
      if (const HRESULT failed = m_camera->Capture(0, false)) {
        m_pictures.push_back(std::to_string(failed) + ": " + series->GetStepRefusal());
        break;
      }
      EXPECT_EQ(m_camera->TransferPicture(picture.get(), 0), 0) << Log();
      m_pictures.push_back(exposureOf(*picture));
    } while (series->NextStep());
    series->EndSeries();
    std::vector<int> released;
    int bias = -1;
    std::istringstream in(m_sim->logText());
    for (std::string line; std::getline(in, line);) {
      const bool done = line.ends_with("-> 0x0");
      if (const auto at = line.find(" SetExposureBias("); at != std::string::npos && done)
        bias = std::stoi(line.substr(line.find(", ", at) + 2));
      else if (line.find(" Release(") != std::string::npos && done)
        released.push_back(bias);
    }
    *last = bias;
    return released;
  }

  QuietSink m_sink;
  std::unique_ptr<CanonCD_Wr> m_camera;
  std::vector<std::string> m_pictures;
};

} // namespace

TEST_F(CanonBracketing, TheBiasSeriesRunsAroundTheCamerasValueAndPutsItBack) {
  int last = -1;
  Open(24, 3); // 0.0 EV
  EXPECT_EQ(Run(&last), (std::vector<int>{27, 24, 21})) << Log();
  EXPECT_EQ(last, 24);

  // Near the table's end the series ends early: five steps from +2.66 EV.
  m_camera.reset();
  ReleaseCanonCDSdkWrapper();
  Open(3, 5);
  EXPECT_EQ(Run(&last), (std::vector<int>{5, 4, 3, 0})) << Log();
  EXPECT_EQ(last, 3);
}

// The stand-in's default camera ("Program", bias 0.0, biases -1/0/+1), with and without the
// capability test; each series' pictures show that the one before put its values back.
TEST_F(CanonBracketing, TheDefaultCameraStepsThroughWhatItListsAndARefusedStepSaysWhich) {
  using Texts = std::vector<std::string>;
  const std::string refused =
      std::to_string(static_cast<HRESULT>(0x8107A005u)) + ": The bracketing step was refused: ";
  int last = -1;
  QuietReport report;
  Open(-1, 3);
  for (const bool tested : {false, true}) {
    SCOPED_TRACE(tested ? "capabilities tested" : "capabilities not tested");
    ASSERT_EQ(tested ? m_camera->ObtainCapabilitiesFromCamera(&report) : 0, 0) << Log();
    ASSERT_EQ(m_camera->SetExposure(1, 32, 120), 0);
    Run(&last);
    EXPECT_EQ(m_pictures, (Texts{"1/250 sec|2.8 |-1.0", "1/250 sec|2.8 |0.0 ", "1/250 sec|2.8 |1.0 "}));
    ASSERT_EQ(m_camera->SetExposure(4, 32, 120), 0); // "Manual": the exposure time
    Run(&last);
    EXPECT_EQ(m_pictures, (Texts{"1/125 sec|2.8 |0.0 ", "1/250 sec|2.8 |0.0 ", "1/500 sec|2.8 |0.0 "}));
  }
  // A listed value the camera refuses all the same ends the series.
  ASSERT_EQ(m_camera->SetExposure(1, 32, 120), 0);
  m_sim->failAfter(tarsel::cdsdk::kEntrySetExposureBias, 1, 0xA005, 1);
  Run(&last);
  EXPECT_EQ(m_pictures, (Texts{"1/250 sec|2.8 |-1.0", refused + "exposure bias 0.0 (picture 2 of 3)."}));
  EXPECT_EQ(last, 24);
  // Without biases, "Program" steps the exposure time, which it cannot set.
  m_sim->fail(tarsel::cdsdk::kEntryExposureBiasEnumOpen, tarsel::cdsdk::kErrNotSupported, 0xFFFFFFFFu);
  ASSERT_EQ(m_camera->ObtainCapabilitiesFromCamera(&report), 0) << Log();
  Run(&last);
  EXPECT_EQ(m_pictures, Texts{refused + "exposure time 1/125\" (picture 1 of 3)."});
}

// Without biases, a camera that sets the aperture itself in Tv (2) moves it between pictures: the
// series steps the exposure time all the same and puts back only that.
TEST_F(CanonBracketing, TheValueTheCameraSetsItselfMayMoveBetweenPicturesWithoutStoppingTheSeries) {
  QuietReport report;
  Open(0, 3, "[camera]\nfailing_lists = exposure_bias\nautomatic_moves = 1\nprogram_mode = 2\n");
  ASSERT_EQ(m_camera->ObtainCapabilitiesFromCamera(&report), 0) << Log();
  int last = -1;
  Run(&last);
  const std::vector<std::string> steps{"1/125 sec|2.8 |0.0 ", "1/250 sec|4.0 |0.0 ", "1/500 sec|5.6 |0.0 "};
  EXPECT_EQ(m_pictures, steps) << Log();
  std::uint32_t mode = 0, aperture = 0, time = 0;
  ASSERT_EQ(m_camera->GetExposure(&mode, &aperture, &time), 0);
  EXPECT_EQ(std::make_tuple(mode, aperture, time), std::make_tuple(2u, 56u, 120u));
}

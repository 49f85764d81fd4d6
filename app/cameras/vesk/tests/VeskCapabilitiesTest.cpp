// The camera-link family's capabilities: model file names, the older
// [parameters] ranges moved on load, and, over the real library and the
// simulator's XC-701 and XC-702 cameras, the built-in defaults of a model
// without a file, the model file saved and loaded back (and read by python's
// configparser), its path for a buffer too small, deleting it, and that the
// simulated models accept the values the defaults offer them; a replacement
// of the model file that fails half-way leaves the old file.
#include "VeskFamilyTestSupport.h"
#include "VeskTestSupport.h"

#include "app/cameras/common/ModelFile.h"
#include "app/cameras/vesk/VeskCapabilityDefaults.h"
#include "app/cameras/vesk/VeskDllWr.h"
#include "app/cameras/vesk/VeskLibrary.h"
#include "app/settings/TarselSettings.h"
#include "app/testsupport/VeskSimulator.h"
#include "env/BrantelTakeError.h"
#include "platform/PrivateProfile.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using tarsel::core::CapabilityValue;
using tarsel::test::readFile;
using tarsel::test::TempDir;
using tarsel::test::writeFile;
using tarsel::vesk::BoundExport;
using tarsel::vesk::Export;

namespace {

using Rows = std::vector<std::pair<std::int32_t, std::string>>;

// Walks a table that ends at the first row whose label is null, so the terminator is not copied; a
// null table gives no rows. The aperture table of the save test, for example, gives its three
// rows.
Rows rowsOf(const CapabilityValue* table) {
  Rows rows;
  for (const CapabilityValue* row = table; row && row->label; ++row)
    rows.emplace_back(row->id, row->label);
  return rows;
}

// Pairs a range's minimum and maximum so that two ranges compare with ==.
std::pair<std::int32_t, std::int32_t> bounds(const CRange& range) {
  return {range.GetMin(), range.GetMax()};
}

// The set names that profileOf reads, spelled as they stand; each gets its table and its
// capability range.
const char* const kSetNames[] = {"ProgamMode",   "ISOSpeed",     "FlashMode",    "ExternalFlash",
                                 "WhiteBalance", "MeteringMode", "ExposureTime", "Aperture",
                                 "ExposureBias", "Resolution",   "DigitalZoom"};
// These are read only as ranges through GetRangeByName, so their rows stay empty in a profile.
const char* const kRangeNames[] = {"Focus", "OpticalZoom", "LcdBrightness"};

// Every table and range the camera offers, to compare two loads.
std::map<std::string, std::pair<Rows, std::pair<std::int32_t, std::int32_t>>> profileOf(CVeskDllWr& camera) {
  std::map<std::string, std::pair<Rows, std::pair<std::int32_t, std::int32_t>>> profile;
  // A set the camera lacks gives empty rows rather than a dereference of null, because rowsOf
  // accepts a null table.
  for (const char* name : kSetNames) {
    CCapabilitySet* set = camera.GetCapabilitySet(name);
    profile[name] = {rowsOf(set ? set->GetValues() : nullptr), bounds(camera.GetCapabilityRange(name))};
  }
  for (const char* name : kRangeNames)
    profile[name] = {{}, bounds(camera.GetRangeByName(name))};
  return profile;
}

// The real library over a daemon with an XC-701 (camera 0) and an XC-702
// (camera 1), both initialised, in a home of the test's own.
class ModelCameras : public ::testing::Test {
protected:
  // Order matters: the type list is set before the library is loaded, the settings wrapper exists
  // before VeskInitControl, and the library must count two cameras before the wrappers for numbers
  // 0 and 1 are made and initialised with no callback. An ASSERT here ends the test before its
  // body runs.
  void SetUp() override {
    ASSERT_TRUE(sim.ready());
    tarsel::vesk::test::setTypeList("XC-701,XC-702");
    LoadVeskDll(tarsel::test::binDir() + "/libVeskDLL.so");
    GetVeskSdkWrapper(new CTarselSettings);
    ASSERT_EQ(VeskInitControl(), 0);
    ASSERT_EQ(VeskGetPropCameraCount(), 2);
    for (int number : {0, 1}) {
      cameras.push_back(std::make_unique<CVeskDllWr>(number));
      ASSERT_EQ(cameras.back()->InitCameraObject(nullptr, nullptr), 0);
    }
    // The simulator's configuration lists XC-701 first, so camera number 0 is the XC-701 and
    // number 1 the XC-702; xc701 and xc702 rely on this.
    ASSERT_STREQ(xc701().GetCameraId(), "XC-701");
    ASSERT_STREQ(xc702().GetCameraId(), "XC-702");
  }
  void TearDown() override {
    // The camera wrappers go first, then the SDK wrapper, then the library, so no camera object
    // outlives the loaded library.
    cameras.clear();
    ReleaseVeskSdkWrapper();
    FreeVeskDll();
  }
  CVeskDllWr& xc701() { return *cameras[0]; }
  CVeskDllWr& xc702() { return *cameras[1]; }
  std::string modelFile(CVeskDllWr& camera) {
    // The size is passed in as the buffer's capacity, 260 bytes; 0 means the path fitted.
    char path[260] = {};
    int size = sizeof path;
    EXPECT_EQ(camera.GetCapabilityFileName(path, &size), 0);
    return path;
  }

  tarsel::vesk::test::LogHome home;
  TempDir dir;
  // Members are built in declaration order: the simulator needs dir's path, and deviceDir needs
  // the simulator's device folder, so neither may move above what it uses.
  tarsel::test::VeskSimulator sim{tarsel::test::binDir() + "/vesk-simd", dir.path(),
                                  "speed = 1000\n[camera]\nmodel = XC-701\n[camera]\nmodel = XC-702\n"};
  tarsel::test::ScopedEnv deviceDir{"VESK_DEVICE_DIR", sim.deviceFolder()};
  std::vector<std::unique_ptr<CVeskDllWr>> cameras;
};

} // namespace

TEST(VeskModelFile, NamesReplaceSlashesAndOldRangesMoveOnce) {
  TempDir dir;
  // Each slash becomes an underscore and ".camd" is appended: "XC/701/B" gives "XC_701_B.camd".
  EXPECT_EQ(tarsel::cameras::ModelFilePath(dir.file(""), "XC/701/B"), dir.file("XC_701_B.camd"));
  const std::string file = dir.file("old.camd");
  writeFile(file, "[parameters]\nMinZoom=30\nOther=1\n");
  // MinZoom=30 leaves [parameters] and becomes Min=30 with Max=-1 in [OpticalZoomRange]; the other
  // keys stay and the lines are written with CRLF ends.
  tarsel::cameras::MoveOldRanges(file);
  EXPECT_EQ(readFile(file), "[parameters]\r\nOther=1\r\n[OpticalZoomRange]\r\nMin=30\r\nMax=-1\r\n");
  // A second move finds no MinZoom and leaves the file as it was.
  tarsel::cameras::MoveOldRanges(file);
  EXPECT_EQ(readFile(file), "[parameters]\r\nOther=1\r\n[OpticalZoomRange]\r\nMin=30\r\nMax=-1\r\n");
  // The file was rewritten whole: no writer's lock file stays beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"old.camd"});
}

TEST(VeskModelFile, AReplacementThatFailsLeavesTheOldFileAndNoScratch) {
  TempDir dir;
  const std::string file = dir.file("XC-500.camd");
  writeFile(file, "[Aperture]\r\n28= 2.8\r\n");
  // Writes one entry into whatever scratch file ReplaceModelFile hands in; the list is ended by
  // two nulls.
  const auto writeApertures = [](const std::string& scratch) {
    ASSERT_TRUE(WritePrivateProfileSectionA("Aperture", "40= 4.0\0\0", scratch.c_str()));
  };
  // The writer fills the scratch file and then throws: the exception must reach the caller and the
  // old file must stay unchanged.
  EXPECT_THROW(tarsel::cameras::ReplaceModelFile(file,
                                                 [&](const std::string& scratch) {
                                                   writeApertures(scratch);
                                                   throw _brantel_take_error(5);
                                                 }),
               _brantel_take_error);
  EXPECT_EQ(readFile(file), "[Aperture]\r\n28= 2.8\r\n");
  // A writer that returns normally replaces the whole file: the old 28 entry is gone, not merged.
  tarsel::cameras::ReplaceModelFile(file, writeApertures);
  EXPECT_EQ(readFile(file), "[Aperture]\r\n40= 4.0\r\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"XC-500.camd"});
}

TEST_F(ModelCameras, WithoutAFileEachModelGetsItsDefaultsAndIsIncomplete) {
  // With no model file the load answers false, as incomplete, fills the built-in defaults and
  // creates no file.
  EXPECT_FALSE(xc701().GetCapabilities(false));
  EXPECT_FALSE(std::filesystem::exists(modelFile(xc701())));
  const Rows iso701 = rowsOf(xc701().GetCapabilitySet("ISOSpeed")->GetValues());
  // The XC-701 has ten ISO rows, ids 0 to 9, so its range is 0 to 9.
  ASSERT_EQ(iso701.size(), 10u);
  EXPECT_EQ(iso701[9], (std::pair<std::int32_t, std::string>{9, "400"}));
  EXPECT_EQ(bounds(xc701().GetCapabilityRange("ISOSpeed")), std::make_pair(0, 9));
  EXPECT_EQ(rowsOf(xc701().GetCapabilitySet("DigitalZoom")->GetValues()).size(), 4u);
  // The family's zoom table gives the model's lens range.
  EXPECT_EQ(bounds(xc701().GetRangeByName("OpticalZoom")), std::make_pair(73, 210));
  EXPECT_EQ(bounds(xc701().GetRangeByName("Focus")), std::make_pair(1, 240));

  const Rows iso702 = rowsOf(xc702().GetCapabilitySet("ISOSpeed")->GetValues());
  // The XC-702's table repeats id 5 for both 50 and 80, and its range ends at 5.
  ASSERT_EQ(iso702.size(), 8u);
  EXPECT_EQ(iso702[1], (std::pair<std::int32_t, std::string>{5, "50"}));
  EXPECT_EQ(iso702[3], (std::pair<std::int32_t, std::string>{5, "80"}));
  EXPECT_EQ(bounds(xc702().GetCapabilityRange("ISOSpeed")), std::make_pair(0, 5));
  const Rows zoom702 = rowsOf(xc702().GetCapabilitySet("DigitalZoom")->GetValues());
  ASSERT_EQ(zoom702.size(), 10u);
  EXPECT_EQ(zoom702[2], (std::pair<std::int32_t, std::string>{776, "x1.26"}));
  EXPECT_EQ(bounds(xc702().GetRangeByName("OpticalZoom")), std::make_pair(66, 191));

  // A name with no set gives a null set and the range 0 to 0.
  EXPECT_EQ(xc701().GetCapabilitySet("ProgramMode"), nullptr);
  EXPECT_EQ(bounds(xc701().GetCapabilityRange("ProgramMode")), std::make_pair(0, 0));
  // No error log entry may be written by any of these loads.
  EXPECT_EQ(home.entries(), 0) << home.log();
}

TEST_F(ModelCameras, SavedModelFileLoadsBackEqualReadsAsPlainIniAndCanBeDeleted) {
  const CapabilityValue apertures[] = {{28, " 2.8"}, {40, " 4.0"}, {110, "11.0"}, {0, nullptr}};
  // ProgramMode is given the same table, and the call answers 0; Focus is narrowed to 5 to 200
  // before the profile is taken.
  EXPECT_EQ(xc701().SetCapabilityValues("Aperture", apertures, false), 0);
  EXPECT_EQ(xc701().SetCapabilityValues("ProgramMode", apertures, false), 0);
  EXPECT_EQ(xc701().SetRangeByName("Focus", CRange(5, 200), false), 0);
  const auto before = profileOf(xc701());
  xc701().SaveCapabilities(nullptr);

  const std::string file = modelFile(xc701());
  EXPECT_EQ(std::filesystem::path(file).filename(), "XC-701.camd");
  // The buffer is declared 8 bytes but the call is told it holds file.size() bytes, one short of
  // the path and its terminator: it answers 122, reports the path's length in size and leaves the
  // buffer's text untouched.
  int size = static_cast<int>(file.size());
  char small[8] = "unset";
  EXPECT_EQ(xc701().GetCapabilityFileName(small, &size), 122);
  EXPECT_EQ(size, static_cast<int>(file.size()));
  EXPECT_STREQ(small, "unset");

  // Loading the saved file answers true and every table and range comes back as it was before the
  // save.
  EXPECT_TRUE(xc701().GetCapabilities(true));
  EXPECT_EQ(profileOf(xc701()), before);
  EXPECT_EQ(rowsOf(xc701().GetCapabilitySet("Aperture")->GetValues()), rowsOf(apertures));
  EXPECT_EQ(rowsOf(xc701().GetCapabilitySet("ProgamMode")->GetValues()).size(), 4u);

  // An independent reader sees every section; labels keep their blanks in the file.
  const std::string parsed = tarsel::vesk::test::readWithConfigParser(file);
  for (const char* section :
       {"[FocusRange]", "[OpticalZoomRange]", "[LcdBrightnessRange]", "[ProgramMode]", "[ISOSpeed]",
        "[ISOSpeedRange]", "[ExposureTime]", "[Aperture]", "[DigitalZoom]"})
    EXPECT_NE(parsed.find(section), std::string::npos) << section << "\n" << parsed;
  EXPECT_NE(parsed.find("[Aperture]\n28=2.8\n40=4.0\n110=11.0\n"), std::string::npos) << parsed;
  EXPECT_NE(readFile(file).find("\r\n28= 2.8\r\n40= 4.0\r\n"), std::string::npos);
  EXPECT_NE(parsed.find("[FocusRange]\nMin=5\nMax=200\n"), std::string::npos) << parsed;

  // Once the file is gone the load is incomplete again and Aperture falls back to its 17 default
  // rows.
  xc701().DeleteCapabilityFile(nullptr);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(xc701().GetCapabilities(false));
  EXPECT_EQ(rowsOf(xc701().GetCapabilitySet("Aperture")->GetValues()).size(), 17u);
}

TEST_F(ModelCameras, OldRangesMoveOnLoadAndAllUnsupportedIsComplete) {
  // Every set is marked Unsupported, and MinZoom sits in the old [parameters] section.
  std::string text = "[parameters]\r\nMinZoom=30\r\n";
  for (const char* section :
       {"ProgramMode", "ISOSpeed", "FlashMode", "ExternalFlash", "WhiteBalance", "MeteringMode",
        "ExposureTime", "Aperture", "ExposureBias", "Resolution", "DigitalZoom"})
    text += std::string("[") + section + "]\r\nUnsupported\r\n";
  writeFile(modelFile(xc702()), text);
  // A file that marks each set unsupported counts as complete: the load answers true and ISOSpeed
  // has no table.
  EXPECT_TRUE(xc702().GetCapabilities(true));
  EXPECT_EQ(xc702().GetCapabilitySet("ISOSpeed")->GetValues(), nullptr);
  // "Max" -1 keeps the model's maximum.
  EXPECT_EQ(bounds(xc702().GetRangeByName("OpticalZoom")), std::make_pair(30, 191));
  // Loading rewrote the file with MinZoom moved.
  const std::string moved = readFile(modelFile(xc702()));
  EXPECT_EQ(moved.find("MinZoom"), std::string::npos);
  EXPECT_NE(moved.find("[OpticalZoomRange]\r\nMin=30\r\nMax=-1\r\n"), std::string::npos);
}

// The simulator's models accept every value the family's defaults offer them.
TEST_F(ModelCameras, SimulatedModelsAcceptTheirDefaultValues) {
  // Connects, sets each id of the default table through the library's export and reads it back;
  // any id that does not read back is collected, so an empty result means every value was
  // accepted.
  const auto acceptsAll = [](CVeskDllWr& camera, const char* name, auto set, auto get) {
    std::vector<std::int32_t> refused;
    camera.Connect();
    for (const auto& [id, label] : rowsOf(camera.GetCapabilitySet(name)->GetValues())) {
      set(camera.GetCameraNumber(), id);
      if (get(camera.GetCameraNumber()) != id)
        refused.push_back(id);
    }
    camera.DisConnect();
    return refused;
  };
  EXPECT_EQ(acceptsAll(xc701(), "ISOSpeed", BoundExport<Export::SetPropIsoSpeed>(),
                       BoundExport<Export::GetPropIsoSpeed>()),
            std::vector<std::int32_t>{});
  EXPECT_EQ(acceptsAll(xc702(), "Resolution", BoundExport<Export::SetPropResolution>(),
                       BoundExport<Export::GetPropResolution>()),
            std::vector<std::int32_t>{});
  EXPECT_EQ(acceptsAll(xc702(), "DigitalZoom", BoundExport<Export::SetPropElectricZoom>(),
                       BoundExport<Export::GetPropElectricZoom>()),
            std::vector<std::int32_t>{});
  // Setting and reading the values must write no error log entry.
  EXPECT_EQ(home.entries(), 0) << home.log();
}

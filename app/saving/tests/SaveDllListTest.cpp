/*
 * Tests the saver plug-in list built from the TARSEL_TEST_SAVERS folder: which plug-ins it keeps
 * and in what order, when each one's SavInit and SavTerm run, which ones are logged as left out,
 * how FindSaver picks a saver by display name and keeps the current index, and how
 * SaveWithChosenSaver sends a save to the saver named in the user's settings. The test savers
 * write one journal line per call, and Journal reads those lines back and clears them, so each
 * check sees only the calls made since the previous take.
 */
#include "app/saving/SaveDllList.h"

#include "app/saving/InteractiveSave.h"
#include "app/saving/SaveDllDisplayInfo.h"
#include "app/saving/SaveDllWrapper.h"
#include "app/saving/SaveInfoFile.h"
#include "app/settings/SettingsAccess.h"
#include "app/settings/TarselSettings.h"
#include "env/CamStorageDir.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tarsel::saving::SaveWithChosenSaver;
using Lines = std::vector<std::string>;

// The calls the test savers recorded ("<name> <export>") since the last take.
class Journal {
public:
  // A Journal must exist before a list is built, or the SavInit calls made while the list is built
  // are not recorded.
  Journal() : m_env("TARSEL_TEST_SAVER_JOURNAL", m_folder.file("journal.txt")) {}
  Lines take() {
    std::istringstream text(tarsel::test::readFile(m_folder.file("journal.txt")));
    // Removing the file means the next take returns only the calls made after this one.
    std::filesystem::remove(m_folder.file("journal.txt"));
    Lines lines;
    for (std::string line; std::getline(text, line);)
      lines.push_back(line);
    return lines;
  }

private:
  // m_folder must stay declared before m_env, because members are built in declaration order and
  // m_env's initializer uses m_folder's path.
  tarsel::test::TempDir m_folder;
  tarsel::test::ScopedEnv m_env;
};

std::string nameOf(CSaveDllWrapper* saver) {
  CSaveDllDisplayInfo info;
  // A null saver yields the name of an empty info, so a missing saver fails the name checks
  // instead of crashing.
  if (saver)
    saver->DisplayInfo(nullptr, &info);
  return info.GetName();
}

} // namespace

TEST(SaveDllList, KeepsTheUsableSaversInNameOrderEndsEveryPluginOnceAndLogsTheOthers) {
  const std::string logPath = std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt";
  std::filesystem::remove(logPath);
  Journal journal;
  auto list = std::make_unique<CSaveDllList>(0, TARSEL_TEST_SAVERS);

  // The refused and the incomplete plug-in were ended at once.
  EXPECT_EQ(journal.take(), (Lines{"File SavInit", "FTP SavInit", "NoDisplay SavInit", "NoDisplay SavTerm",
                                   "Refuses SavInit", "Refuses SavTerm"}));
  // Only File and FTP are kept, and they are in display-name order.
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(nameOf(list->GetAt(0)), "File");
  EXPECT_EQ(nameOf(list->GetAt(1)), "FTP");
  EXPECT_EQ(list->GetCurrent(), -1);

  const std::string log = tarsel::test::readFile(logPath);
  for (const char* expected : {"TarselSBroken.so left out: cannot be loaded",
                               "TarselSNoDisplay.so left out: SavDisplayInfo is not exported",
                               "TarselSRefuses.so left out: SavInit answered 1"})
    EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;

  // Clears the calls made so far, so only the SavTerm calls made when the list is destroyed are
  // compared.
  journal.take();
  list.reset();
  EXPECT_EQ(journal.take(), (Lines{"File SavTerm", "FTP SavTerm"}));
}

TEST(SaveDllList, ChoosesSaversByDisplayNameWithFileAsTheDefault) {
  Journal journal;
  CSaveDllList list(0, TARSEL_TEST_SAVERS);
  EXPECT_EQ(nameOf(list.FindSaver(nullptr, "")), "File");
  EXPECT_EQ(nameOf(list.FindSaver(nullptr, "ftp")), "FTP");
  // "ftp" matches "FTP" without regard to case, and the match becomes current index 1.
  EXPECT_EQ(list.GetCurrent(), 1);

  // The current saver is found again by its exact name without asking the others.
  journal.take();
  EXPECT_EQ(list.FindSaver(nullptr, "FTP"), list.GetAt(1));
  EXPECT_EQ(journal.take(), Lines{"FTP SavDisplayInfo"});

  // An unknown name finds nothing and resets the current index to -1.
  EXPECT_EQ(list.FindSaver(nullptr, "Mail"), nullptr);
  EXPECT_EQ(list.GetCurrent(), -1);
  EXPECT_EQ(nameOf(list.FindSaver(nullptr, nullptr)), "File");

  tarsel::test::TempDir empty;
  // An empty folder gives no savers, so even the default lookup returns null.
  CSaveDllList none(0, empty.path());
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.FindSaver(nullptr, ""), nullptr);
}

TEST(SaveDllList, AnInteractiveSaveGoesToTheSaverTheUserChoseWithTheSettingsDigitsAndNamingMode) {
  tarsel::test::forgetEarlierSettingsAndData();
  Journal journal;
  CSaveDllList list(0, TARSEL_TEST_SAVERS);
  CTarselSettings settings;
  auto user = tarsel::settings::OpenUserSettings(&settings, false);
  ASSERT_TRUE(user);
  user->SetLastMethodOfSaving("ftp");
  user->SetNumDigitsInCounter(5);
  user->SetLeavePictureInCamera(true);
  CSaveInfoFile info("D2X", 3);
  // The count passed with these null pictures, 1 or 2, decides between SavSave and SavSaveBunchUI.
  IPictureFromCamera* const pictures[2] = {};
  journal.take();

  EXPECT_EQ(SaveWithChosenSaver(list, &settings, nullptr, &info, pictures, 1), 0);
  EXPECT_EQ(SaveWithChosenSaver(list, &settings, nullptr, &info, pictures, 2), 0);
  user->SetLastMethodOfSaving("Mail");
  // With no saver named Mail the call returns 1223, and no save reaches the journal.
  EXPECT_EQ(SaveWithChosenSaver(list, &settings, nullptr, &info, pictures, 1), 1223);
  Lines saves = journal.take();
  // The SavDisplayInfo calls made by the name lookup are dropped, so only the save calls are
  // compared; the single save carries the 5 counter digits set above.
  std::erase_if(saves, [](const std::string& line) { return line.ends_with("SavDisplayInfo"); });
  EXPECT_EQ(saves, (Lines{"FTP SavSave 5 0", "FTP SavSaveBunchUI 3 2"}));
}

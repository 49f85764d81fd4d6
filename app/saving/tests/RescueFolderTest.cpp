// The rescue folder: pictures written whole under names that tell their
// camera and number, the notice of the next start, the copies of one window
// that go when their pictures are safe, and the second place when the data
// folder cannot take them, which follows no link and takes no folder of
// another user's.
#include "SaveQueueTestSupport.h"

#include "app/saving/PrivateFolder.h"
#include "app/saving/RescueCopies.h"
#include "app/saving/RescueFolder.h"
#include "app/testsupport/EventPump.h"
#include "platform/TemporaryFileName.h"
#include "platform/testsupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <utility>

namespace tarsel::saving::test {
namespace {

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

CRefPtr<IPictureFromCamera> PictureOf(const std::string& bytes, const char* ownName = "") {
  CRefPtr<IPictureFromCamera> picture(new CountedPicture);
  picture->SetImage(bytes.data(), static_cast<std::int32_t>(bytes.size()), nullptr, nullptr);
  picture->SetFileName(ownName);
  return picture;
}

// The folders a notice names.
std::vector<std::string> Folders(const std::vector<WaitingPictures>& notice) {
  std::vector<std::string> folders;
  for (const WaitingPictures& place : notice)
    folders.push_back(place.folder);
  return folders;
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The notice a start finds, told to the user.
std::vector<WaitingPictures> Tell(RescueFolder folder) {
  std::vector<WaitingPictures> notice = folder.FindNotice();
  for (WaitingPictures& place : notice)
    place.Told();
  return notice;
}

// The marks of `folder` as a writer that is gone leaves them: one of a
// process that ended, the others as older versions wrote them (no writer).
void WritersGone(const std::string& folder) {
  bool first = true;
  for (const auto& mark : std::filesystem::directory_iterator(folder + "/.rescued-not-told"))
    tarsel::test::writeFile(mark.path().string(),
                            std::exchange(first, false) ? platform::temporaryMachine() + " 4194304 1\n" : "");
}

TEST(RescueFolder, EachPictureIsWrittenWholeUnderItsCamerasNameAndNumberAndToldOnceItsWriterIsGone) {
  tarsel::test::TempDir home;
  RescueFolder folder(home.file("Rescued"), home.file("second"));
  const CRefPtr<IPictureFromCamera> numbered = PictureOf(std::string("\xFF\xD8 one", 7));
  const std::string name = RescueFolder::NameFor(*numbered, "Main job (Studio Cam)", 1, 4);
  EXPECT_EQ(name, "Main job (Studio Cam)0001.JPG");
  // The camera's name cannot lead into a folder.
  EXPECT_EQ(RescueFolder::NameFor(*numbered, "A/B", 2, 4), "A_B0002.JPG");
  const RescuedFile first = folder.Rescue(*numbered, "Main job (Studio Cam)", name);
  EXPECT_EQ(first.path, folder.Path() + "/" + name);
  const RescuedFile second = folder.Rescue(*numbered, "Main job (Studio Cam)", name);
  EXPECT_EQ(second.path, folder.Path() + "/Main job (Studio Cam)0001 (2).JPG");
  // A picture named on its card keeps the name a saver gives it after its
  // camera's; a name with folders, leading dots or control characters (C1
  // ones as UTF-8 too) stays one visible file of the folder that prints as it is.
  const CRefPtr<IPictureFromCamera> own = PictureOf("two", "DCIM/IMG_7.JPG");
  EXPECT_EQ(RescueFolder::NameFor(*own, "Cam", 9, 4), "Cam DCIM_IMG_7.JPG");
  const CRefPtr<IPictureFromCamera> escaped = PictureOf("three", "\xC2\x9B"
                                                                 "2J\x1B.JPG");
  EXPECT_EQ(RescueFolder::NameFor(*escaped, "Caf\xC3\xA9\xC2\x85", 9, 4), "Caf\xC3\xA9_ _2J_.JPG");
  const RescuedFile dotted = folder.Rescue(*own, "Cam", "../.rescued-not-told");
  EXPECT_EQ(dotted.path, folder.Path() + "/___.rescued-not-told");
  EXPECT_EQ(NamesIn(folder.Path()),
            (std::set<std::string>{".rescued-not-told", "Main job (Studio Cam)0001.JPG",
                                   "Main job (Studio Cam)0001 (2).JPG", "___.rescued-not-told"}));
  EXPECT_EQ(tarsel::test::readFile(second.path), std::string("\xFF\xD8 one", 7));
  EXPECT_EQ(ModeOf(first.path), 0600u);
  EXPECT_FALSE(std::filesystem::exists(folder.SecondPath()));
  // Their writer runs: another start tells nothing of them, and leaves their marks.
  EXPECT_TRUE(Tell(folder).empty());

  // A copy that was removed (its picture was saved) is no notice; the others
  // are, when their writer is gone, once told: a start that ended before its
  // notice was shown leaves them to the next. The folder is private (0700).
  EXPECT_TRUE(RescueFolder::Remove(first));
  WritersGone(folder.Path());
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::others_read,
                               std::filesystem::perm_options::add);
  ASSERT_EQ(folder.FindNotice().at(0).count, 2);
  EXPECT_EQ(ModeOf(folder.Path()), 0700u);
  EXPECT_EQ(Folders(Tell(folder)), std::vector<std::string>{folder.Path()});
  EXPECT_TRUE(Tell(folder).empty());
  EXPECT_TRUE(std::filesystem::exists(dotted.path));
  ASSERT_TRUE(RescueFolder::Remove(dotted));
  ASSERT_TRUE(RescueFolder::Remove(second));
  RescueFolder::Remove(folder.Rescue(*own, "Cam", "gone.JPG"));
  EXPECT_TRUE(Tell(folder).empty());

  // A file the user put at a copy's place (Save As onto it) is not the copy: it stays.
  const RescuedFile replaced = folder.Rescue(*own, "Cam", "Cam0003.JPG");
  std::filesystem::remove(replaced.path);
  tarsel::test::writeFile(replaced.path, "the user's");
  EXPECT_FALSE(RescueFolder::Remove(replaced));
  EXPECT_EQ(tarsel::test::readFile(replaced.path), "the user's");
  EXPECT_TRUE(Tell(folder).empty());
  // Nor is one of the same size written over, its modification time set back to the nanosecond.
  const RescuedFile rewritten = folder.Rescue(*own, "Cam", "Cam0004.JPG");
  tarsel::test::writeFile(rewritten.path, "owt");
  const timespec times[2] = {rewritten.modified, rewritten.modified};
  ASSERT_EQ(::utimensat(AT_FDCWD, rewritten.path.c_str(), times, 0), 0);
  EXPECT_FALSE(RescueFolder::Unchanged(rewritten));
  EXPECT_FALSE(RescueFolder::Remove(rewritten));
  EXPECT_EQ(tarsel::test::readFile(rewritten.path), "owt");

  // A copy whose mark cannot be written goes with its mark to the second place.
  RescueFolder unmarkable(home.file("Unmarkable"), home.file("second"));
  std::filesystem::create_directory(unmarkable.Path());
  tarsel::test::writeFile(unmarkable.Path() + "/.rescued-not-told", "in the way");
  EXPECT_EQ(unmarkable.Rescue(*own, "Cam", "Cam0005.JPG").path, unmarkable.SecondPath() + "/Cam0005.JPG");
  EXPECT_EQ(NamesIn(unmarkable.Path()), std::set<std::string>{".rescued-not-told"});
  WritersGone(unmarkable.SecondPath());
  EXPECT_EQ(Folders(Tell(unmarkable)), std::vector<std::string>{unmarkable.SecondPath()});
}

TEST(RescueFolder, AStartTellsTheCopiesOfGoneWritersOnlyTornOrCutOnesAsPossiblyIncompleteAndDeletesNothing) {
  tarsel::test::TempDir home;
  RescueFolder folder(home.file("Rescued"), home.file("second"));
  const CRefPtr<IPictureFromCamera> picture = PictureOf("\xFF\xD8 whole \xFF\xD9");
  const RescuedFile torn = folder.Rescue(*picture, "Cam", "Cam0001.JPG");
  ASSERT_EQ(::truncate(torn.path.c_str(), 4), 0);
  folder.Rescue(*picture, "Cam", "Cam0002.JPG");
  for (const auto& mark : std::filesystem::directory_iterator(folder.Path() + "/.rescued-not-told")) {
    const std::string text = tarsel::test::readFile(mark.path().string());
    tarsel::test::writeFile(mark.path().string(),
                            platform::temporaryMachine() + " 4194304 1" + text.substr(text.find('\n')));
  }
  // Temporary copies of a writer that is gone, a whole picture and a cut one, ten minutes old.
  const std::string prefix = folder.Path() + "/.Cam000";
  const std::string suffix = ".JPG.tarsel-" + platform::temporaryMachine() + "-4194304-0-0.tmp";
  tarsel::test::writeFile(prefix + "3" + suffix, "\xFF\xD8 whole \xFF\xD9");
  tarsel::test::writeFile(prefix + "4" + suffix, "\xFF\xD8 cut");
  for (const char* number : {"3", "4"})
    std::filesystem::last_write_time(prefix + number + suffix, std::filesystem::file_time_type::clock::now() -
                                                                   std::chrono::minutes(10));
  // Whole ones are told whose writers are gone however their ids read now (5 of an earlier boot, 6 of an id
  // a process started after it has, 7 of a zombie), not those whose writers may run (8 of another
  // process-id namespace of this boot, 9 of a process started before it).
  const auto temporary = [&](char number, const std::string& machine, pid_t pid) {
    const std::string name = ".Cam000" + std::string(1, number) + ".JPG.tarsel-" + machine + "-" +
                             std::to_string(pid) + "-0-0.tmp";
    tarsel::test::writeFile(folder.Path() + "/" + name, "\xFF\xD8 whole \xFF\xD9");
    return name;
  };
  const std::string here = platform::temporaryMachine();
  const timespec longAgo[2] = {{946684800, 0}, {946684800, 0}};
  const std::string earlierBoot = folder.Path() + "/" + temporary('5', "0123456789abcdef", 1);
  ASSERT_EQ(::utimensat(AT_FDCWD, earlierBoot.c_str(), longAgo, 0), 0);
  const pid_t later = ::fork();
  if (later == 0) {
    ::alarm(120); // never outlives a test that failed before its kill
    ::pause();
  }
  const pid_t zombie = ::fork();
  if (zombie == 0)
    ::_exit(0);
  ASSERT_TRUE(tarsel::test::waitUntil([&] {
    return tarsel::test::readFile("/proc/" + std::to_string(zombie) + "/stat").find(") Z ") !=
           std::string::npos;
  }));
  std::filesystem::last_write_time(folder.Path() + "/" + temporary('6', here, later),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
  temporary('7', here, zombie);
  const std::set<std::string> mayRun = {temporary('8', "0123456789abcdef", 1), temporary('9', here, later)};
  const std::vector<WaitingPictures> notice = Tell(folder);
  ::kill(later, SIGKILL);
  ::waitpid(later, nullptr, 0);
  ::waitpid(zombie, nullptr, 0);
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_EQ(notice[0].count, 7);
  EXPECT_EQ(notice[0].incomplete, 2);
  std::set<std::string> names = mayRun;
  for (const char number : std::string("1234567"))
    names.insert("Cam000" + std::string(1, number) + ".JPG");
  EXPECT_EQ(NamesIn(folder.Path()), names);
  EXPECT_EQ(tarsel::test::readFile(folder.Path() + "/Cam0003.JPG"), "\xFF\xD8 whole \xFF\xD9");
}

TEST(RescueFolder, AWindowsCopyStaysUntilItsPictureIsSavedOrDiscardedOrLeftForGood) {
  tarsel::test::TempDir home;
  RescueCopies copies(RescueFolder(home.file("Rescued"), home.file("second")));
  const CRefPtr<IPictureFromCamera> first = PictureOf("first");
  const CRefPtr<IPictureFromCamera> second = PictureOf("second");
  const CRefPtr<IPictureFromCamera> third = PictureOf("third");
  ASSERT_TRUE(copies.Keep(first.get(), "Cam", "Cam0001.JPG"));
  // A picture has one copy, however often it is at risk.
  ASSERT_TRUE(copies.Keep(first.get(), "Cam", "Cam0001.JPG"));
  ASSERT_TRUE(copies.Keep(second.get(), "Cam", "Cam0002.JPG"));
  EXPECT_EQ(NamesIn(home.file("Rescued")),
            (std::set<std::string>{".rescued-not-told", "Cam0001.JPG", "Cam0002.JPG"}));
  copies.Discard(first.get());
  copies.Discard(third.get());
  EXPECT_FALSE(copies.Has(first.get()));
  copies.WaitForDisk();
  EXPECT_EQ(NamesIn(home.file("Rescued")), (std::set<std::string>{".rescued-not-told", "Cam0002.JPG"}));
  // Left for good: the copy is the picture's rescue, whatever happens to the picture next.
  EXPECT_EQ(copies.LeaveAll(), std::vector<std::string>{home.file("Rescued")});
  copies.Discard(second.get());
  ASSERT_TRUE(copies.Keep(third.get(), "Cam", "Cam0003.JPG"));
  copies.DiscardAll();
  copies.WaitForDisk();
  EXPECT_EQ(NamesIn(home.file("Rescued")), (std::set<std::string>{".rescued-not-told", "Cam0002.JPG"}));
  EXPECT_EQ(tarsel::test::readFile(home.file("Rescued/Cam0002.JPG")), "second");

  // Written ahead by the writer thread as they come; given up at once (one
  // being written, others waiting, and one whose result waits), none is left
  // behind. Keep waits for a copy being written rather than write a second one.
  std::vector<CRefPtr<IPictureFromCamera>> ahead;
  for (int number = 4; number <= 9; ++number) {
    ahead.push_back(PictureOf(std::string(100000, static_cast<char>('0' + number))));
    copies.KeepAhead(ahead.back().get(), "Cam", "Cam000" + std::to_string(number) + ".JPG");
  }
  ASSERT_TRUE(tarsel::test::pumpUntil([&] { return copies.Has(ahead[0].get()); }));
  copies.KeepAhead(third.get(), "Cam", "Cam0003.JPG");
  copies.DiscardAll();
  copies.KeepAhead(third.get(), "Cam", "Cam0003.JPG");
  ASSERT_TRUE(copies.Keep(third.get(), "Cam", "Cam0003.JPG"));
  EXPECT_EQ(NamesIn(home.file("Rescued")),
            (std::set<std::string>{".rescued-not-told", "Cam0002.JPG", "Cam0003.JPG"}));
  EXPECT_EQ(tarsel::test::readFile(home.file("Rescued/Cam0003.JPG")), "third");

  // Copies the user was told of as they were left are no news at the next start; the others are.
  RescueFolder folder(home.file("Rescued"), home.file("second"));
  EXPECT_EQ(copies.LeaveAll(true), std::vector<std::string>{folder.Path()});
  WritersGone(folder.Path());
  EXPECT_EQ(Folders(Tell(folder)), std::vector<std::string>{folder.Path()});
  std::filesystem::remove(folder.Path() + "/Cam0002.JPG");
  ASSERT_TRUE(copies.Keep(first.get(), "Cam", "Cam0001.JPG"));
  copies.LeaveAll(true);
  EXPECT_TRUE(Tell(folder).empty());
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Cam0001.JPG"));
}

TEST(RescueFolder, TheSecondPlaceFollowsNoLinkAndTakesNoFolderOthersCanReachOrChange) {
  tarsel::test::TempDir home;
  // A file stands where the rescue folder would be: the picture goes to a
  // second place of the user's own, and the file stays as it was.
  tarsel::test::writeFile(home.file("Rescued"), "in the way");
  const CRefPtr<IPictureFromCamera> picture = PictureOf("bytes");
  EXPECT_EQ(RescueFolder(home.file("Rescued"), home.file("own")).Rescue(*picture, "Cam", "Cam0001.JPG").path,
            home.file("own/Rescued pictures/Cam0001.JPG"));
  EXPECT_EQ(tarsel::test::readFile(home.file("own/Rescued pictures/Cam0001.JPG")), "bytes");
  EXPECT_EQ(ModeOf(home.file("own/Rescued pictures")), 0700u);
  EXPECT_EQ(tarsel::test::readFile(home.file("Rescued")), "in the way");

  // A link at the second place's position, to a folder someone else chose:
  // never followed, a private folder beside it takes the picture, and the
  // next start finds it there.
  std::filesystem::create_directories(home.file("elsewhere/Rescued pictures"));
  std::filesystem::create_directory_symlink(home.file("elsewhere"), home.file("link"));
  EXPECT_EQ(MakePrivateFolder(home.file("link")), ELOOP);
  EXPECT_EQ(MakePrivateFolder(home.file("link") + "/"), ELOOP);
  RescueFolder besideLink(home.file("Rescued"), home.file("link"));
  const std::string beside = besideLink.Rescue(*picture, "Cam", "A.JPG").path;
  EXPECT_TRUE(beside.starts_with(home.file("link.")) && beside.ends_with("/Rescued pictures/A.JPG"))
      << beside;
  const std::string besideFolder = std::filesystem::path(beside).parent_path().string();
  EXPECT_EQ(ModeOf(std::filesystem::path(besideFolder).parent_path().string()), 0700u);
  EXPECT_EQ(besideLink.Rescue(*picture, "Cam", "A.JPG").path, besideFolder + "/A (2).JPG");
  WritersGone(besideFolder);
  EXPECT_EQ(Folders(Tell(besideLink)), std::vector<std::string>{besideFolder});
  // Nor a link one level down.
  std::filesystem::create_directory(home.file("mine"));
  std::filesystem::create_directory_symlink(home.file("elsewhere/Rescued pictures"),
                                            home.file("mine/Rescued pictures"));
  EXPECT_FALSE(
      RescueFolder(home.file("Rescued"), home.file("mine")).Rescue(*picture, "Cam", "B.JPG").written());
  EXPECT_TRUE(std::filesystem::is_empty(home.file("elsewhere/Rescued pictures")));
  // A marker planted through such a link is never followed by the notice either.
  std::filesystem::create_directory(home.file("elsewhere/Rescued pictures/.rescued-not-told"));
  tarsel::test::writeFile(home.file("elsewhere/Rescued pictures/.rescued-not-told/keep.txt"), "");
  tarsel::test::writeFile(home.file("elsewhere/Rescued pictures/keep.txt"), "the other's");
  EXPECT_TRUE(Tell(RescueFolder(home.file("Rescued"), home.file("mine"))).empty());
  EXPECT_EQ(tarsel::test::readFile(home.file("elsewhere/Rescued pictures/keep.txt")), "the other's");

  // A folder of another user's there: the user running as root makes one
  // for another owner; anyone else finds the root folder owned by root.
  std::string foreign = "/";
  if (::geteuid() == 0) {
    foreign = home.file("foreign");
    std::filesystem::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 4242, 4242), 0);
  }
  const mode_t foreignMode = ModeOf(foreign);
  EXPECT_EQ(MakePrivateFolder(foreign), EPERM);
  EXPECT_EQ(ModeOf(foreign), foreignMode);

  // A folder others may write into, without the sticky bit, lets them swap ours away.
  std::filesystem::create_directory(home.file("open"));
  std::filesystem::permissions(home.file("open"), std::filesystem::perms::all);
  EXPECT_EQ(MakePrivateFolder(home.file("open/tarsel")), EPERM);
  EXPECT_EQ(MakePrivateFolder(home.file("open/tarsel//")), EPERM);
  std::filesystem::permissions(home.file("open"), std::filesystem::perms::sticky_bit,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(MakePrivateFolder(home.file("open/tarsel")), 0);
  // Our own folder that others could read is closed to them.
  std::filesystem::permissions(home.file("open/tarsel"), std::filesystem::perms::all);
  EXPECT_EQ(MakePrivateFolder(home.file("open/tarsel")), 0);
  EXPECT_EQ(ModeOf(home.file("open/tarsel")), 0700u);
}

} // namespace
} // namespace tarsel::saving::test

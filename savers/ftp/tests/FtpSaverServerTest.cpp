// The FTP saver against the loopback server: direct saves of the save
// thread and the dialogs, as the program's saver list drives the plug-in.
#include "app/saving/SaveDllList.h"
#include "app/saving/SaveDllWrapper.h"
#include "app/saving/SaveInfoMultiPics.h"
#include "app/saving/SaveThread.h"
#include "app/settings/TarselSettings.h"
#include "env/BrantelTakeError.h"
#include "env/CamStorageDir.h"
#include "env/ErrorReport.h"
#include "hostapi/RefPtr.h"
#include "platform/reg/Registry.h"
#include "platform/testsupport/TestSupport.h"
#include "savers/ftp/FtpSaver.h"
#include "savers/ftp/FtpSettings.h"
#include "savers/ftp/SecretBuffer.h"
#include "savers/ftp/testsupport/FtpTestServer.h"
#include "savers/testsupport/AnswerDialog.h"
#include "savers/testsupport/BytesPicture.h"
#include "savers/testsupport/FakeSaveInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace tarsel::ftpsaver::test {
namespace {

namespace fs = std::filesystem;
using ftp::test::FtpTestServer;
using savers::test::AnswerDialog;
using savers::test::FakeSaveInfo;
using saving::CSaveThread;
using saving::ISaveThreadSite;

// Counts occurrences, overlapping ones included, because each search resumes one character after
// the last hit: count("aaa", "aa") is 2. The cases use it on the server's command log.
int count(const std::string& text, const std::string& what) {
  int found = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++found;
  return found;
}

// Each case gets fresh settings, its own loopback FTP server in a temporary folder, and the FTP
// plug-in loaded through the saver list and reached as ftp.
class FtpSaverServer : public ::testing::Test {
protected:
  void SetUp() override {
    tarsel::test::forgetEarlierSettingsAndData();
    // Stops the case before anything is built if clearing the earlier settings and data has
    // already failed.
    ASSERT_FALSE(HasFailure());
    m_server = std::make_unique<FtpTestServer>(m_folder.file("ftp-server"));
    settings.AddRef(); // the program's own reference
    m_savers = std::make_unique<CSaveDllList>(0, tarsel::test::binDir());
    ftp = m_savers->FindSaver(&settings, "FTP");
    ASSERT_TRUE(ftp);
  }
  void TearDown() override {
    // Unloading logs out: the server sees the QUIT before it stops.
    m_savers.reset();
    // The dialog case's hook captures a vector local to that case by reference, so the hook must
    // not outlive the case.
    SetMessageBoxHook({});
  }

  // "Server" and its values, as the Options page stores them.
  void configure(const std::string& server, const std::string& rootDir, const char* user = "tarsel") {
    // false opens the settings for writing. Each call replaces the server and overwrites that
    // server's root, user and kept password, which is how a case switches address or user partway
    // through.
    CFtpSettings writable(&settings, false);
    writable.SetServer(server);
    CFtpServerSettings key = writable.OpenServerKey(server);
    key.SetRootDir(rootDir);
    key.SetUserName(user);
    key.StorePassword(FtpTestServer::kPassword, true);
  }

  CTarselSettings settings;
  // The server's folder, made by the case and removed with it.
  tarsel::test::TempDir m_folder;
  // Members are destroyed in reverse order, so the saver list goes before the server, the server
  // before its folder, and the settings last.
  std::unique_ptr<FtpTestServer> m_server;
  std::unique_ptr<CSaveDllList> m_savers;
  CSaveDllWrapper* ftp = nullptr;
};

TEST_F(FtpSaverServer, DirectSavesLandInTheComposedFoldersOverOneLogIn) {
  configure(m_server->Address(), "pics/");
  FakeSaveInfo info;
  info.subFolder = "cam1";
  // The explicit length of 5 keeps the embedded zero byte, which a pointer-only constructor would
  // cut off.
  const std::string bytes = std::string("\xFF\xD8\0\r\n", 5) + std::string(300000, 'j');
  BytesPicture picture(bytes);
  ASSERT_EQ(ftp->Save(nullptr, &info, &picture, &settings, TRUE), 0);
  info.subFolder = "";
  // An empty sub-folder saves into the root. The expected name below shows each of the three
  // characters of "../" turned into an underscore, so the name cannot climb out of the root.
  info.fileName = "../DSC 0002.JPG";
  ASSERT_EQ(ftp->Save(nullptr, &info, &picture, &settings, TRUE), 0);
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/cam1/IMG0007.JPG").string()), bytes);
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/___DSC 0002.JPG").string()), bytes);
  // The program's names of cameras called "../x" and ".hidden": visible files.
  const CRefPtr<IPictureFromCamera> held(new BytesPicture(bytes));
  // Named saves take their file name from the camera name and the number 1, giving "___x0001.JPG"
  // and "_hidden0001.JPG": a leading dot also becomes an underscore.
  for (const char* camera : {"../x", ".hidden"}) {
    CSaveInfoMultiPics named(camera, 1, held.get(), nullptr, nullptr);
    ASSERT_EQ(ftp->Save(nullptr, &named, held.get(), &settings, TRUE), 0);
  }
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/___x0001.JPG").string()), bytes);
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/_hidden0001.JPG").string()), bytes);
  // Four saves and one USER: the plug-in keeps its log-in between direct saves to the same server
  // and user.
  EXPECT_EQ(count(m_server->CommandLog(), "USER "), 1) << m_server->CommandLog();

  // A server that keeps answering 421: the code the queue hears of, retried
  // a bounded number of times (without a user to ask), then skipped.
  configure(m_server->BusyAddress(), "");
  _brantel_take_error failure(ftp->Save(nullptr, &info, &picture, &settings, TRUE));
  ASSERT_EQ(failure.Error(), static_cast<HRESULT>(0x820201A5u));
  int retries = 0;
  // ProcessError returns 0 to ask for another try. The cap of 10 keeps the loop finite if it never
  // gives up, and each retry must fail with the same code.
  while (ftp->ProcessError(nullptr, &info, &settings, &failure) == 0 && retries < 10) {
    ++retries;
    ASSERT_EQ(ftp->Save(nullptr, &info, &picture, &settings, TRUE), failure.Error());
  }
  EXPECT_EQ(retries, kMaxServiceUnavailableRetries);
  EXPECT_EQ(ftp->ProcessError(nullptr, &info, &settings, &failure), 0) << "the next picture may retry again";
}

TEST_F(FtpSaverServer, AnAbortEndsADirectSaveTheServerNeverConfirmsAsAFailureAndTheSavesAfterIt) {
  configure(m_server->Address(), "pics", "mute");
  FakeSaveInfo info;
  const std::string bytes(150000, 'u');
  BytesPicture picture(bytes);
  std::atomic<HRESULT> result{-1};
  // The save runs on its own thread because the "mute" user's upload is never confirmed, so only
  // Abort from this thread can end it.
  std::thread saving([&] { result = ftp->Save(nullptr, &info, &picture, &settings, TRUE); });
  const fs::path landed = m_server->Home() / "pics/IMG0007.JPG";
  // The wait comes before Abort so that the abort meets the wait for confirmation, not the
  // transfer. Its result is checked only after the join, so a failed wait still ends the thread.
  const bool waiting = FtpTestServer::WaitForFileSize(landed, bytes.size());
  ftp->Abort();
  saving.join();
  EXPECT_TRUE(waiting) << m_server->CommandLog();
  // The abort ended it, not the session's watchdog (that would be a time-out).
  EXPECT_EQ(result.load(), kSaverCancelled);
  // Nothing more is sent until the plug-in is unloaded.
  configure(m_server->Address(), "pics");
  // configure has restored an ordinary user, yet the aborted plug-in still refuses.
  EXPECT_EQ(ftp->Save(nullptr, &info, &picture, &settings, TRUE), kSaverCancelled);
  // Unloading first lets any command sent on unload reach the log before STOR is counted.
  m_savers.reset();
  EXPECT_EQ(count(m_server->CommandLog(), "STOR "), 1) << m_server->CommandLog();
}

TEST_F(FtpSaverServer, ATakenNumberOnTheServerMovesOnToTheNextFreeOneAndAFixedNameIsReplaced) {
  configure(m_server->Address(), "pics");
  const fs::path folder = m_server->Home() / "pics";
  fs::create_directories(folder);
  // Two pairs of taken names: 0007 and 0008 for the search from FakeSaveInfo's starting number 7,
  // and 4294967293 and 4294967294 for the search near the top of the 32-bit counter.
  for (const char* name : {"IMG0007.JPG", "IMG0008.JPG", "IMG4294967293.JPG", "IMG4294967294.JPG"})
    std::ofstream(folder / name) << "old";
  const auto read = [&](const char* name) { return tarsel::test::readFile((folder / name).string()); };
  FakeSaveInfo info;
  BytesPicture picture("new");
  const auto save = [&] { return ftp->Save(nullptr, &info, &picture, &settings, TRUE); };
  ASSERT_EQ(save(), 0);
  // IMG0007 and IMG0008 answer SIZE and IMG0009 does not, so the upload lands there and both old
  // files keep "old".
  EXPECT_EQ(read("IMG0009.JPG") + read("IMG0007.JPG"), "newold");
  EXPECT_EQ(info.counter, 9u) << "the counter follows the number used";
  const std::string log = m_server->CommandLog();
  EXPECT_NE(
      log.find("TYPE I\nSIZE IMG0007.JPG\nSIZE IMG0008.JPG\nSIZE IMG0009.JPG\nPASV\nSTOR IMG0009.JPG\n"),
      std::string::npos)
      << log;

  // The camera's own name is replaced, unasked.
  info.fileName = "IMG0007.JPG";
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(read("IMG0007.JPG"), "new");

  // Near the counter's end the search stops instead of wrapping round; the session stays usable.
  info.fileName.clear();
  // 0xFFFFFFFD is 4294967293. With 10 digits, that name and the next are both taken, so the search
  // reaches the end of the range; the save fails and the counter stays where it was.
  info.counter = 0xFFFFFFFDu;
  info.digits = 10;
  EXPECT_EQ(save(), 183);
  EXPECT_EQ(info.counter, 0xFFFFFFFDu);
  // From 8, the names 0008 and 0009 (made above) are taken, so 0010 is used. This shows the
  // session still works after the failed search.
  info.counter = 8;
  info.digits = 4;
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(read("IMG0010.JPG"), "new");

  // A server that does not know SIZE is asked for a listing of the name.
  configure(m_server->Address(), "pics", "nosize");
  // From the counter left at 10 by the last save, 0010 is taken and 0011 is free. That is one NLST
  // each, hence two.
  ASSERT_EQ(save(), 0);
  EXPECT_EQ(read("IMG0011.JPG") + read("IMG0008.JPG"), "newold");
  EXPECT_EQ(count(m_server->CommandLog(), "NLST "), 2) << m_server->CommandLog();
}

TEST_F(FtpSaverServer, TheSaveDialogUploadsWithTheTypedValuesAndStoresThemOnlyAfterwards) {
  std::vector<std::string> boxes;
  // Every message box text lands in boxes instead of on screen; TearDown removes the hook.
  SetMessageBoxHook(
      [&](HWND, const std::string& text, const std::string&, MessageBoxIcon) { boxes.push_back(text); });
  // Reporting is switched on so that the refused log-in reaches the hook as a message box.
  _brantel_take_error::DoReporting(true);
  FakeSaveInfo info;
  // The ".TIF" extension carries into the name the dialog proposes, IMG0007.TIF.
  BytesPicture picture("one picture", ".TIF");

  // Cancel without a connection closes quietly and stores nothing.
  AnswerDialog<QDialog>([](QDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(ftp->Save(nullptr, &info, &picture, &settings, FALSE), 1223);
  // true opens the settings read-only. An empty server shows that cancelling stored nothing.
  EXPECT_EQ(CFtpSettings(&settings, true).GetServer(), "");

  // A wrong password: the refusal is shown, the dialog stays for another try
  // with the values entered, and the right one uploads under the typed name.
  int progressMaximum = 0;
  AnswerDialog<QDialog>([&](QDialog& dialog) {
    const auto edit = [&dialog](const char* name) {
      return dialog.findChild<QLineEdit*>(QLatin1String(name));
    };
    EXPECT_EQ(edit("fileName")->text(), QStringLiteral("IMG0007.TIF"));
    dialog.findChild<QComboBox*>(QStringLiteral("server"))
        ->setEditText(QString::fromStdString(m_server->Address()));
    edit("userName")->setText(QStringLiteral("tarsel"));
    edit("password")->setText(QStringLiteral("wrong"));
    edit("fileName")->setText(QStringLiteral("trip0041.TIF"));
    progressMaximum = dialog.findChild<QProgressBar*>()->maximum();
    dialog.accept();
    // After the wrong password the dialog stays open. This timer, owned by the dialog and freed
    // with it, polls every 5 ms until the refusal's message box has arrived, then accepts again
    // with the right password.
    auto* retry = new QTimer(&dialog);
    QObject::connect(retry, &QTimer::timeout, [&dialog, &boxes, retry, edit] {
      if (boxes.empty())
        return;
      retry->stop();
      EXPECT_EQ(edit("userName")->text(), QStringLiteral("tarsel"));
      edit("password")->setText(QString::fromLatin1(FtpTestServer::kPassword));
      dialog.accept();
    });
    retry->start(5);
  });
  ASSERT_EQ(ftp->Save(nullptr, &info, &picture, &settings, FALSE), 0);
  EXPECT_EQ(progressMaximum, 113);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("0x82020212"), std::string::npos) << boxes[0];
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "trip0041.TIF").string()), "one picture");
  // The typed name "trip0041" is split into the prefix "trip" and the number 41, and the counter
  // moves on to 42.
  EXPECT_EQ(info.prefix, "trip");
  EXPECT_EQ(info.counter, 42u);
  const CFtpSettings stored(&settings, true);
  EXPECT_EQ(stored.GetServer(), m_server->Address());
  EXPECT_EQ(stored.OpenServerKey(m_server->Address()).GetUserName(), "tarsel");
}

TEST_F(FtpSaverServer, TheSeriesDialogEntersTheRootOnceAndUploadsEveryPictureUnderItsNumber) {
  configure(m_server->Address(), "pics");
  FakeSaveInfo info;
  BytesPicture first("first"), second("second", ".TIF"), third("third");
  IPictureFromCamera* series[] = {&first, &second, &third};
  int highest = 0;
  AnswerDialog<QDialog>([&](QDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FTP Whole Series"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("nameBase"))->text(), QStringLiteral("IMG0007_"));
    auto* bar = dialog.findChild<QProgressBar*>();
    // Every value the bar passes through is seen, so the peak is kept whatever value the bar ends
    // on.
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&highest](int value) { highest = std::max(highest, value); });
    dialog.accept();
  });
  ASSERT_EQ(ftp->SaveBunchUI(nullptr, &info, series, &settings, 3), 0);
  EXPECT_EQ(highest, 313);
  // Each picture gets the base name and its place in the series, and keeps its own extension.
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/IMG0007_1.JPG").string()), "first");
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/IMG0007_2.TIF").string()), "second");
  EXPECT_EQ(tarsel::test::readFile((m_server->Home() / "pics/IMG0007_3.JPG").string()), "third");
  // The root folder (made on the way) is entered before the first upload only.
  const std::string log = m_server->CommandLog();
  EXPECT_EQ(count(log, "STOR "), 3) << log;
  EXPECT_EQ(count(log, "MKD "), 1) << log;
  // Searches for a CWD only after the first STOR; none may be found.
  EXPECT_EQ(log.find("CWD ", log.find("STOR ")), std::string::npos) << log;
  EXPECT_EQ(info.prefix, "IMG");
  // The whole series uses one number: 7 went into the base name, and the counter moves on to 8.
  EXPECT_EQ(info.counter, 8u);
}

// The frame as the save thread sees it: every job goes to one saver.
class OneSaverSite : public ISaveThreadSite {
public:
  explicit OneSaverSite(CSaveDllWrapper* saver) : m_saver(saver) {}
  // Every queued job goes to the one FTP plug-in. ReportError drops the error, so the case reads
  // it from the error log instead.
  CSaveDllWrapper* ChooseSaver() override { return m_saver; }
  void ReportError(HRESULT) override {}
  void SetReadyStatus() override {}
  bool GetAutoSaveAfterTaking() override { return true; }

private:
  CSaveDllWrapper* m_saver;
};

TEST_F(FtpSaverServer, AQueuedSaveWhoseLogInTheServerRefusesIsLoggedAsNotSaved) {
  configure(m_server->Address(), "pics");
  // Replaces the right password that configure just stored, so the queued save's log-in is
  // refused.
  CFtpSettings(&settings, false).OpenServerKey(m_server->Address()).StorePassword("wrong", true);
  const std::string logPath = std::string(CCamDataDir().GetPath()) + "/ErrorLog.txt";
  // Only text written after this size is examined, so entries already in the log cannot satisfy
  // the checks.
  const std::size_t before = tarsel::test::readFile(logPath).size();
  OneSaverSite site(ftp);
  CSaveThread thread(nullptr, nullptr, &settings, site);
  const CRefPtr<IPictureFromCamera> picture(new BytesPicture("refused"));
  CSaveInfoMultiPics windowInfo("cam", 7, nullptr, nullptr, nullptr);
  ASSERT_TRUE(thread.QueuePictureSave(picture.get(), &windowInfo, "cam"));
  std::string entry;
  // Polls every 5 ms for up to 10 s until the new part of the log names the refusal code, because
  // the save thread writes the entry in its own time.
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       entry.find("0x82020212") == std::string::npos && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(5)))
    entry = tarsel::test::readFile(logPath).erase(0, before);
  EXPECT_NE(entry.find("A picture could not be saved.\r\nCamera: cam\r\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Target: ftp://" + m_server->Address() + "/pics"), std::string::npos) << entry;
  EXPECT_NE(entry.find("0x82020212"), std::string::npos) << entry;
}

// Builds the settings and plug-in itself instead of using the fixture. No server is needed, since
// ProcessError is given codes directly.
TEST(FtpSaverQuestions, ARefusedLogInOrMissingValuesOpenTheParametersWhenTheUserMayBeAsked) {
  tarsel::test::forgetEarlierSettingsAndData();
  CTarselSettings settings;
  settings.AddRef(); // the program's own reference
  CSaveDllList savers(0, tarsel::test::binDir());
  CSaveDllWrapper* ftp = savers.FindSaver(&settings, "FTP");
  ASSERT_TRUE(ftp);
  FakeSaveInfo info;
  // When a user may be asked, ProcessError opens the options dialog instead of deciding alone.
  info.uiAllowed = true;
  const auto decide = [&](HRESULT code) {
    _brantel_take_error error(code);
    return ftp->ProcessError(nullptr, &info, &settings, &error);
  };

  {
    // The writable object is destroyed at the closing brace, before ProcessError and the dialog
    // read the server and its password.
    CFtpSettings writable(&settings, false);
    writable.SetServer("ftp.example.org");
    writable.OpenServerKey("ftp.example.org").StorePassword("old", true);
  }
  // Refused: the stored password is selected for retyping; OK stores the new
  // one and the save is tried again.
  QString selected;
  AnswerDialog<QDialog>([&](QDialog& dialog) {
    auto* password = dialog.findChild<QLineEdit*>(QStringLiteral("password"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FTP Options"));
    // The selected text is recorded only when the password field has focus. Otherwise "no focus"
    // makes the expectation below fail with a readable value.
    selected = dialog.focusWidget() == password ? password->selectedText() : QStringLiteral("no focus");
    password->setText(QStringLiteral("new"));
    dialog.accept();
  });
  EXPECT_EQ(decide(static_cast<HRESULT>(0x82020212u)), 0);
  EXPECT_EQ(selected, QStringLiteral("old"));
  SecretBuffer stored;
  // size goes in as the buffer's capacity, SecretBuffer::kSize.
  DWORD size = SecretBuffer::kSize;
  CFtpSettings(&settings, true).OpenServerKey("ftp.example.org").GetPassword(stored.data(), &size);
  EXPECT_STREQ(stored.c_str(), "new");

  // Missing values: the same dialog; Cancel stops the queue.
  AnswerDialog<QDialog>([](QDialog& dialog) { dialog.reject(); });
  // Rejecting the same dialog for missing values returns 1223, which stops the queue instead of
  // retrying.
  EXPECT_EQ(decide(static_cast<HRESULT>(0x820207D1u)), 1223);
}

} // namespace
} // namespace tarsel::ftpsaver::test

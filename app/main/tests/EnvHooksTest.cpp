/*
 * Checks how EnvHooks, while it exists, routes error reports and help requests. Reports made on
 * the interface thread call its show callback at once, and reports from other threads are posted
 * to the hooks object and shown there once its posted events are delivered. A report made while a
 * box is open shows no second box. Destroying the hooks puts back the earlier message-box hook and
 * drops reports still queued. Help pages from any thread open in the program's own HelpWindow.
 */
#include "app/main/EnvHooks.h"

#include "app/main/tests/UrlRecorder.h"
#include "app/testsupport/ModalDialogDriver.h"
#include "app/ui/HelpWindow.h"
#include "env/BrantelTakeError.h"
#include "env/ErrorReport.h"
#include "env/HtmlHelp.h"
#include "platform/testsupport/TestSupport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTextBrowser>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tarsel::program::EnvHooks;
using tarsel::program::test::UrlRecorder;

// One recorded call of the show callback, with the thread it ran on, so a test can check the box
// reached the interface thread.
struct Box {
  QWidget* parent;
  QString text;
  QString caption;
  MessageBoxIcon icon;
  QThread* thread;
};

// Reporting is on while the test runs, as while the main frame exists.
class ReportingOn {
public:
  ReportingOn() { _brantel_take_error::DoReporting(true); }
  // Leaves reporting off for whatever runs after the test.
  ~ReportingOn() { _brantel_take_error::DoReporting(false); }
};

// The vector is captured by reference, so it must outlive the hooks that hold the returned
// callback.
EnvHooks::ShowBox recordInto(std::vector<Box>& boxes) {
  return [&boxes](QWidget* parent, const QString& text, const QString& caption, MessageBoxIcon icon) {
    boxes.push_back({parent, text, caption, icon, QThread::currentThread()});
  };
}

} // namespace

TEST(EnvHooks, ErrorBoxOnTheInterfaceThreadShowsAtOnceOverItsParent) {
  ReportingOn reporting;
  std::vector<Box> boxes;
  EnvHooks hooks(recordInto(boxes));
  QWidget parent;

  // Any failure code will do; the test checks only the prefix, caption, icon and parent of the
  // resulting box.
  ReportError(static_cast<HRESULT>(0x80004005), &parent);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].parent, &parent);
  EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("Error: "))) << boxes[0].text.toStdString();
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Tarsel"));
  EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Error);
}

TEST(EnvHooks, TheErrorBoxShowsAnExplanationThatLooksLikeMarkupAsWritten) {
  ReportingOn reporting;
  EnvHooks hooks;
  QObject owner;
  std::pair<Qt::TextFormat, QString> shown;
  // With no callback given, the hooks open a real QMessageBox under owner; the driver reads its
  // format and text, then accepts it, waiting at most 30 seconds.
  tarsel::test::driveModalDialog<QMessageBox>(
      &owner,
      [&shown](QMessageBox& box) {
        shown = {box.textFormat(), box.text()};
        box.accept();
        return true;
      },
      std::chrono::seconds(30));
  ReportError(_brantel_take_error(static_cast<HRESULT>(0x80004005), "<b>x</b>"), nullptr);
  EXPECT_EQ(shown.first, Qt::PlainText);
  // The explanation follows a line break and keeps its tags, so the box did not render it as rich
  // text.
  EXPECT_TRUE(shown.second.endsWith(QStringLiteral("\n<b>x</b>"))) << shown.second.toStdString();
}

TEST(EnvHooks, AnErrorWhileABoxIsOpenGoesToTheLogInsteadOfANestedBox) {
  ReportingOn reporting;
  int shown = 0;
  EnvHooks hooks([&shown](QWidget*, const QString&, const QString&, MessageBoxIcon) {
    ++shown;
    // Inside the box's own event loop a failed take reports again.
    ReportError(static_cast<HRESULT>(0x80004005), nullptr);
  });
  // The callback reports again from inside the first box, yet shown stays 1: the nested report
  // opens no second box.
  ReportError(static_cast<HRESULT>(0x80004005), nullptr);
  EXPECT_EQ(shown, 1);
  ReportError(static_cast<HRESULT>(0x80004005), nullptr);
  EXPECT_EQ(shown, 2) << "the next error after the box closed shows a box again";
}

TEST(EnvHooks, ErrorBoxFromAWorkerIsPostedAndTheWorkerNeverWaits) {
  ReportingOn reporting;
  std::vector<Box> boxes;
  EnvHooks hooks(recordInto(boxes));
  QWidget parent;

  // The interface thread joins the worker without running its event loop:
  // a hook that waited for the box would never let the worker end.
  std::thread worker([&parent] { ReportError(0, &parent, nullptr, "Worker"); });
  // join() runs no event loop, so the posted report stays queued and nothing is shown yet.
  worker.join();
  EXPECT_TRUE(boxes.empty());

  // Delivering only the events posted to the hooks object shows the worker's box on this thread.
  QCoreApplication::sendPostedEvents(&hooks);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].thread, QThread::currentThread());
  // The parent may be gone by then: the posted box stands alone.
  EXPECT_EQ(boxes[0].parent, nullptr);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("Worker"));
  // The worker's report with code 0 arrives with the Information icon and the caption it passed.
  EXPECT_EQ(boxes[0].icon, MessageBoxIcon::Information);
}

TEST(EnvHooks, RemovedHooksPutBackThePreviousOnesAndPostNothingMore) {
  ReportingOn reporting;
  std::vector<std::string> earlier;
  // The hook in place before EnvHooks is kept so it can be put back at the end for later tests.
  const MessageBoxHook outer = SetMessageBoxHook([&earlier](HWND, const std::string& text, const std::string&,
                                                            MessageBoxIcon) { earlier.push_back(text); });

  std::vector<Box> boxes;
  {
    EnvHooks hooks(recordInto(boxes));
    std::thread worker([] { ReportError(static_cast<HRESULT>(0x80004005), nullptr); });
    worker.join();
  }
  // Delivers every posted event after the hooks were destroyed; none of them reaches the recorder.
  QCoreApplication::sendPostedEvents();
  // What a worker posted just before the hooks went is dropped with them.
  EXPECT_TRUE(boxes.empty());

  // Without EnvHooks, a report reaches the outer hook directly from this thread.
  ReportError(static_cast<HRESULT>(0x80004005), nullptr);
  EXPECT_EQ(earlier.size(), 1u);
  SetMessageBoxHook(outer);
}

TEST(EnvHooks, HelpPagesShowInTheProgramsHelpWindowOnTheInterfaceThreadFromAnyThread) {
  tarsel::test::TempDir folder;
  const tarsel::test::ScopedEnv helpFolder("TARSEL_HELP_DIR", folder.path());
  for (const char* page : {"01_introduction.htm", "a topic & more.htm"})
    tarsel::test::writeFile(folder.file(page), std::string("<html><body>") + page + "</body></html>");
  EnvHooks hooks;
  // No desktop launcher is asked: the program shows its pages itself.
  UrlRecorder browser(QStringLiteral("file"));
  CHtmlHelp help;
  const auto shown = [] {
    const tarsel::ui::HelpWindow* window = tarsel::ui::HelpWindow::Instance();
    return window ? window->browser()->source().toLocalFile() : QString();
  };

  help.DisplayHelp(nullptr, "01_introduction.htm");
  EXPECT_EQ(shown(), QString::fromStdString(folder.file("01_introduction.htm")));

  std::thread worker([&help] { help.DisplayHelp(nullptr, "a topic & more.htm"); });
  worker.join();
  // The worker's request is posted, so the window keeps the first page until posted events are
  // delivered.
  EXPECT_EQ(shown(), QString::fromStdString(folder.file("01_introduction.htm")));
  QCoreApplication::sendPostedEvents(&hooks);
  // The page name's spaces and '&' survive the trip as one file name.
  EXPECT_EQ(shown(), QString::fromStdString(folder.file("a topic & more.htm")));
  EXPECT_TRUE(tarsel::ui::HelpWindow::Instance()->browser()->toPlainText().contains(
      QStringLiteral("a topic & more.htm")));
  EXPECT_TRUE(browser.urls.empty());
}

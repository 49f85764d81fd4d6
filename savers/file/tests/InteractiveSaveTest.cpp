/*
 * Tests the save path taken when the last argument of save is FALSE, where the file saver opens a
 * file dialog. Each case answers that dialog through AnswerDialog before it calls save. The first
 * case cancels, then chooses a file. It checks the code 1223 on cancel, the proposed name, and how
 * the chosen name feeds the prefix, the counter, the target folder and the stored
 * LastUsedSavePicDir. The second case picks an existing file whose name looks like markup. It
 * checks that the replace question shows that name as plain text and that only Yes overwrites.
 * main creates the QApplication the dialogs need before running the tests.
 */
#include "savers/file/tests/FileSaverTestSupport.h"
#include "savers/testsupport/AnswerDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <fstream>

namespace tarsel::filesaver::test {
namespace {

using savers::test::AnswerDialog;

TEST_F(FileSaverTest, TheFileDialogSavesWhereTheUserChoseAndNamesTheNextPicture) {
  FakeSaveInfo info;
  BytesPicture picture("interactive bytes");

  QString proposed;
  AnswerDialog<QFileDialog>([&](QFileDialog& dialog) {
    proposed = dialog.selectedFiles().value(0);
    dialog.reject();
  });
  // Cancelling returns 1223 and leaves the counter at 7 and the target empty, and the proposed
  // name is built from that counter.
  EXPECT_EQ(1223, save(nullptr, &info, &picture, &settings, FALSE));
  EXPECT_TRUE(proposed.endsWith(QStringLiteral("/IMG0007.JPG"))) << proposed.toStdString();
  EXPECT_EQ(7u, info.counter);
  EXPECT_EQ("", info.target);

  const std::string chosen = (folder / "trip0041.JPG").string();
  AnswerDialog<QFileDialog>([&](QFileDialog& dialog) {
    dialog.selectFile(QString::fromStdString(chosen));
    // QFileDialog::accept is protected, so the call goes through QDialog&. It still dispatches
    // virtually, so the file dialog's own checks run on the selection.
    static_cast<QDialog&>(dialog).accept();
  });
  ASSERT_EQ(0, save(nullptr, &info, &picture, &settings, FALSE));
  EXPECT_EQ("interactive bytes", ReadFile(chosen));
  EXPECT_EQ(chosen, picture.fileName);
  EXPECT_EQ("trip", info.prefix);
  // trip0041.JPG splits into the prefix trip and the number 41, so the counter becomes 42, the
  // number the next picture takes.
  EXPECT_EQ(42u, info.counter);
  EXPECT_EQ(folder.string() + "/", info.target);
  char stored[300] = {};
  DWORD size = sizeof stored;
  EXPECT_EQ(0, saverKey()->GetString("LastUsedSavePicDir", stored, &size));
  EXPECT_EQ(info.target, stored);
}

TEST_F(FileSaverTest, TheQuestionBeforeReplacingAFileShowsItsNameAsWrittenAndOnlyYesReplacesIt) {
  FakeSaveInfo info;
  BytesPicture picture("new bytes");
  // A name another user may leave in a shared folder: read as markup, the
  // question would load the image it names.
  const std::string name = "<img src=x><b>trip0041.JPG";
  const std::string chosen = (folder / name).string();
  std::ofstream(chosen, std::ios::binary) << "old bytes";

  // Chooses the file, answers the question with `answer`; whether the file
  // dialog stayed open after it, and what the question showed.
  struct Seen {
    Qt::TextFormat format = Qt::RichText;
    QString text;
    bool dialogStayed = false;
  };
  const auto chooseAndAnswer = [&](QMessageBox::StandardButton answer, Seen& seen) {
    AnswerDialog<QFileDialog>([&seen, &chosen, answer](QFileDialog& dialog) {
      dialog.selectFile(QString::fromStdString(chosen));
      AnswerDialog<QMessageBox>([&seen, answer](QMessageBox& box) {
        seen.format = box.textFormat();
        seen.text = box.text();
        box.button(answer)->click();
      });
      static_cast<QDialog&>(dialog).accept();
      // If the dialog is still visible after accept, the No answer sent the user back to it, and
      // rejecting it then makes save return 1223.
      seen.dialogStayed = dialog.isVisible();
      if (seen.dialogStayed)
        dialog.reject();
    });
  };

  Seen no;
  chooseAndAnswer(QMessageBox::No, no);
  EXPECT_EQ(1223, save(nullptr, &info, &picture, &settings, FALSE));
  EXPECT_EQ(Qt::PlainText, no.format);
  EXPECT_EQ(QString::fromStdString(name + " already exists.\nDo you want to replace it?"), no.text);
  EXPECT_TRUE(no.dialogStayed) << "No goes back to the file dialog";
  EXPECT_EQ("old bytes", ReadFile(chosen));

  Seen yes;
  chooseAndAnswer(QMessageBox::Yes, yes);
  ASSERT_EQ(0, save(nullptr, &info, &picture, &settings, FALSE));
  EXPECT_EQ(Qt::PlainText, yes.format);
  EXPECT_FALSE(yes.dialogStayed);
  EXPECT_EQ("new bytes", ReadFile(chosen));
  EXPECT_EQ(chosen, picture.fileName);
}

} // namespace
} // namespace tarsel::filesaver::test

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

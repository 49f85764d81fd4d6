// Every way the programs make a file dialog (the only ways the source check
// allows): a file and a folder that another user named as markup in a
// shared folder are listed as written, and the Delete key neither deletes
// them nor asks about them by a name read as markup.
#include "plainui/PlainFileDialog.h"
#include "app/testsupport/ModalDialogDriver.h"
#include "plainui/PlainSaveDialog.h"
#include "platform/testsupport/TestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

using tarsel::plainui::PlainFileDialog;

TEST(PlainFileDialog, EveryWayOfMakingOneListsMarkupAsWrittenAndDeletesNothing) {
  const tarsel::test::TempDir folder;
  const QString name = QStringLiteral("<img width=100000 height=100000 src=x>");
  std::filesystem::create_directory(folder.file(name.toStdString()));
  tarsel::test::writeFile(folder.file(name.toStdString() + ".JPG"), "picture");
  const QString start = QString::fromStdString(folder.path());
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"folder choice", [&] { PlainFileDialog::chooseFolder(nullptr, QString(), start); }},
      {"file choice", [&] { PlainFileDialog::chooseFile(nullptr, QString(), start, QString()); }},
      {"open dialog", [&] { PlainFileDialog(nullptr, start).exec(); }},
      {"save dialog", [&] { tarsel::plainui::PlainSaveDialog(nullptr, start).exec(); }},
  };
  QObject owner;
  for (const auto& [way, open] : ways) {
    SCOPED_TRACE(way);
    QStringList listed;
    std::vector<Qt::TextFormat> asked;
    tarsel::test::driveModalDialog<QFileDialog>(
        &owner,
        [&](QFileDialog& dialog) {
          auto* model = dialog.findChild<QFileSystemModel*>();
          const QModelIndex item = model->index(start + QLatin1Char('/') + name);
          // The key is the window's shortcut: the dialog must be active.
          if (model->rowCount(item.parent()) == 0 || !dialog.isActiveWindow()) {
            dialog.activateWindow();
            return false;
          }
          // The folder in every way, the file where files are listed.
          for (const QString& entry : {name, name + QStringLiteral(".JPG")})
            if (const QModelIndex shown = model->index(start + QLatin1Char('/') + entry); shown.isValid())
              listed << shown.data().toString();
          if (const auto* remove = dialog.findChild<QAction*>(QStringLiteral("qt_delete_action"))) {
            EXPECT_FALSE(remove->isEnabled());
          }
          // Qt's question would be a box of its own, modal inside the key press.
          tarsel::test::driveModalDialog<QMessageBox>(
              &owner,
              [&](QMessageBox& box) {
                asked.push_back(box.textFormat());
                box.reject();
                return true;
              },
              std::chrono::seconds(20));
          // It acts on the item selected in the view shown.
          for (const char* shown : {"listView", "treeView"})
            if (auto* view = dialog.findChild<QAbstractItemView*>(QLatin1String(shown)); view->isVisible())
              view->setCurrentIndex(item);
          QTest::keyClick(&dialog, Qt::Key_Delete);
          dialog.reject();
          return true;
        },
        std::chrono::seconds(20));
    open();
    EXPECT_TRUE(listed.contains(name)) << listed.join(QLatin1Char('|')).toStdString();
    for (const QString& shown : listed)
      EXPECT_TRUE(shown == name || shown == name + QStringLiteral(".JPG")) << shown.toStdString();
    for (const Qt::TextFormat format : asked)
      EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(std::filesystem::exists(folder.file(name.toStdString())));
    EXPECT_TRUE(std::filesystem::exists(folder.file(name.toStdString() + ".JPG")));
    // A box watcher that saw no box is not waited for by the next way.
    for (auto* timer : owner.findChildren<QTimer*>())
      delete timer;
  }
}

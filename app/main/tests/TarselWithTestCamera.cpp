// The program Tarsel with one camera of the test family in place of the
// product's families, for the end-to-end test: the camera appends each take
// to the file that TARSEL_TEST_CAMERA_TAKES names. With TARSEL_TEST_OPEN_HELP
// set, the help window opens as the frame starts, as a user would leave it
// open beside the main window.
#include "app/main/ProgramMain.h"
#include "app/testcamera/FakeCameraFamily.h"
#include "app/ui/HelpWindow.h"

#include <QCoreApplication>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <utility>

int main(int argc, char** argv) {
  tarsel::testcamera::FakeCameraFamily family;
  TarselMAppOptions options;
  options.frame.families.push_back({family.GetSdkName(),
                                    [&family](ITarselSettings*) -> IBaseSDK_Wr* {
                                      if (std::getenv("TARSEL_TEST_OPEN_HELP"))
                                        QTimer::singleShot(0, [] {
                                          tarsel::ui::HelpWindow::Display(
                                              nullptr,
                                              QUrl::fromLocalFile(QCoreApplication::applicationDirPath() +
                                                                  "/../bin/help/01_introduction.htm"));
                                        });
                                      return &family;
                                    },
                                    [] {}});
  return tarsel::program::RunTarselProgram(argc, argv, std::move(options));
}

// The program BrantelVeskConfig: "/R" (the whole command line) refreshes the
// cameras quietly and "/U" unregisters the access quietly: both run as root
// through pkexec, so they build no QApplication (there is no display), show
// no box, print their report and end with a code of ConfigExitCodes.h.
// Anything else opens the dialog, whose exit code is 0.
#include "app/ui/GuardedApplication.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/ProgramFolder.h"
#include "drvconfig/BrantelVeskConfigDlg.h"
#include "drvconfig/ConfigExitCodes.h"
#include "drvconfig/ConfigTexts.h"
#include "drvconfig/QuietRefresh.h"
#include "drvconfig/UserRegistryCopy.h"
#include "env/HtmlHelp.h"
#include "env/SysVersion.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The quiet commands: their report on standard output, their result as the
// exit code; -1 when the command line names none.
int RunQuietCommand(int argc, char** argv) {
  if (argc != 2)
    return -1;
  const bool refresh = std::strcmp(argv[1], "/R") == 0;
  if (!refresh && std::strcmp(argv[1], "/U") != 0)
    return -1;
  char folder[kProgramFolderSize] = {};
  GetProgramFolder(folder, sizeof folder);
  tarsel::drvconfig::CVeskInstCalls calls(folder);
  std::string report;
  // The refresh reads the camera models of the user's registry: a copy of it,
  // read with the user's rights.
  tarsel::drvconfig::CUserRegistryCopy userRegistry;
  int code = refresh ? userRegistry.Make(report) : tarsel::drvconfig::kExitDone;
  if (code == tarsel::drvconfig::kExitDone)
    code = refresh ? tarsel::drvconfig::RunQuietRefresh(calls, report)
                   : tarsel::drvconfig::RunQuietUnregister(calls, report);
  std::printf("%s\n", report.c_str());
  std::fflush(stdout);
  return code;
}

} // namespace

int main(int argc, char** argv) {
  try {
    if (const int quiet = RunQuietCommand(argc, argv); quiet >= 0)
      return quiet;
  } catch (...) {
    return tarsel::drvconfig::kExitUnexpected;
  }
  tarsel::ui::GuardedApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName(tarsel::drvconfig::ConfigText(tarsel::drvconfig::IDS_CAPTION));
  CHtmlHelp::SetDisplayHook(tarsel::ui::HelpWindow::DisplayHook());

  char folder[kProgramFolderSize] = {};
  GetProgramFolder(folder, sizeof folder);
  tarsel::drvconfig::CBrantelVeskConfigDlg dialog(folder, [] { return IsAdmin(); });
  dialog.exec();
  return 0;
}

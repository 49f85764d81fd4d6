// What the frame's measuring programs share: a temporary folder that stands
// for the user's home (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, both registry
// files and the rescue folder's second place point into it, so nothing of
// the user's is read or written), and the questions and error boxes nobody
// is there to answer, printed instead.
#pragma once

#include "app/ui/MessageQuestion.h"
#include "env/ErrorReport.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarsel::frame::bench {

// Makes "<temporary folder>/<name>-XXXXXX" and points the variables into it;
// its path, or empty (the reason printed) when it cannot be made.
inline std::string MakeBenchHome(const std::string& name) {
  std::string folder = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (!mkdtemp(folder.data())) {
    std::perror((name + ": temporary folder").c_str());
    return {};
  }
  for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
    const std::string path = folder + "/home/" + variable;
    std::filesystem::create_directories(path);
    setenv(variable, path.c_str(), 1);
  }
  // Registry files named in the environment, or the machine's, and the
  // rescued pictures' shared second place would be written otherwise.
  setenv("TARSEL_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  setenv("TARSEL_MACHINE_REGISTRY", (folder + "/machine/machine.reg").c_str(), 1);
  setenv("TARSEL_RESCUE_SECOND_PLACE", (folder + "/second").c_str(), 1);
  return folder;
}

// Questions (the capability test offered at start-up) are answered No and
// printed; error boxes are printed.
inline void PrintQuestionsAndBoxes() {
  tarsel::ui::SetAskUserHook([](const QString& text, tarsel::ui::Buttons, tarsel::ui::Icon) {
    std::printf("  question answered No: %s\n", text.toUtf8().constData());
    return 7;
  });
  SetMessageBoxHook([](HWND, const std::string& text, const std::string&, MessageBoxIcon) {
    std::printf("  error box: %s\n", text.c_str());
  });
}

} // namespace tarsel::frame::bench

// Where pictures go that a close could not ask about: "Rescued pictures" in
// the program's per-user data folder. Each picture is written whole, under
// its own name (a number added when the name is taken, so nothing there is
// ever overwritten), and logged with the folder's path in the error log; the
// folder then remembers, until the next start takes the notice, that
// pictures are waiting there.
//
// Threads: any, one object per thread. Failure: nothing is thrown; a picture
// that could not be written is logged with the reason.
#pragma once

#include <string>

class IPictureFromCamera;

namespace tarsel::saving {

class RescueFolder {
public:
  // "Rescued pictures" below the per-user data folder.
  static std::string DefaultPath();

  explicit RescueFolder(std::string path = DefaultPath());

  const std::string& Path() const { return m_path; }
  // The path of the file written, or empty when the picture could not be
  // written (or has no bytes).
  std::string Rescue(IPictureFromCamera& picture, const std::string& cameraName);
  // True once after pictures were rescued: the caller tells the user.
  bool TakeNotice();

private:
  std::string m_path;
};

} // namespace tarsel::saving

// The copies on disk of one camera window's pictures that exist only in the
// program, made while they are at risk (their save failed, a close request
// came from outside, the program ends without asking): at most one copy a
// picture, in the rescue folder, until the picture is saved or the user
// discards it (Discard removes the copy), or until the copy stays as the
// picture's rescue for good (Leave, or the window simply goes away).
//
// Threads: the user-interface thread of its window. Failure: nothing is
// thrown; a copy that could not be written is logged by the rescue folder.
#pragma once

#include "app/saving/RescueFolder.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <string>
#include <vector>

namespace tarsel::saving {

class RescueCopies {
public:
  explicit RescueCopies(RescueFolder folder = RescueFolder());

  // Writes a copy of `picture` named `name` (RescueFolder::NameFor) unless
  // it has one; true when it has one now.
  bool Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name);
  bool Has(IPictureFromCamera* picture) const;
  // The picture was saved or discarded: its copy goes.
  void Discard(IPictureFromCamera* picture);
  void DiscardAll();
  // The copies stay where they are as the pictures' rescue; they are no
  // longer followed. Returns their folders, each once. With `told` the user
  // has just been told where they are: the next start does not tell again.
  std::vector<std::string> LeaveAll(bool told = false);

private:
  struct Copy {
    CRefPtr<IPictureFromCamera> picture;
    std::string path;
  };
  void Remove(const Copy& copy);

  RescueFolder m_folder;
  std::vector<Copy> m_copies;
};

} // namespace tarsel::saving

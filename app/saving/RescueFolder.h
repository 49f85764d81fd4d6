// Where pictures go that exist only in the program while they are at risk:
// "Rescued pictures" in the program's per-user data folder. Each picture is
// written whole, through a temporary name, under a name that tells its camera
// and number (a number added when the name is taken, so nothing there is ever
// overwritten), and logged with its path in the error log.
//
// When that folder cannot be written (a full disk, a read-only one, a file at
// its place), the picture goes to the second place: "Rescued pictures" in a
// folder of the user's own on another file system that outlives a log-out
// and a reboot (/var/tmp/tarsel-<uid>), made and checked by
// MakePrivateFolder; TARSEL_RESCUE_SECOND_PLACE names another such folder.
//
// Each written picture leaves a mark in its folder until the next start
// takes the notice (TakeNotice), which names the places that hold pictures;
// removing a picture (its copy was no longer needed) removes its mark too.
//
// Threads: any, one object per thread. Failure: nothing is thrown; a picture
// that could not be written anywhere is logged with both reasons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class IPictureFromCamera;

namespace tarsel::saving {

class RescueFolder {
public:
  // "Rescued pictures" below the per-user data folder.
  static std::string DefaultPath();
  // The user's own folder of the second place: TARSEL_RESCUE_SECOND_PLACE
  // when set, else /var/tmp/tarsel-<uid>.
  static std::string DefaultSecondPlace();
  // The name a rescued picture gets: the camera's name, then the picture's
  // number as a numbered save names it (`counter` with `digits` digits) and
  // its extension, "Studio 2" 7 4 ".JPG" giving "Studio 20007.JPG"; a
  // picture that has a file name of its own (the one on the camera's card)
  // gets that after the camera's name and a space.
  static std::string NameFor(IPictureFromCamera& picture, const std::string& cameraName,
                             std::uint32_t counter, std::int32_t digits);

  explicit RescueFolder(std::string path = DefaultPath(), std::string secondPlace = DefaultSecondPlace());

  const std::string& Path() const { return m_path; }
  // "Rescued pictures" in the second place.
  std::string SecondPath() const;
  // Writes the picture as `name` (made one safe component of a path) and
  // returns the path of the file written; empty when it could be written
  // nowhere (or has no bytes).
  std::string Rescue(IPictureFromCamera& picture, const std::string& cameraName, const std::string& name);
  // Removes a file Rescue wrote, and its mark: its picture is safe now.
  static bool Remove(const std::string& path);
  // The user was told of a file Rescue wrote: its mark goes, the file stays.
  static void Told(const std::string& path);
  // The folders (this one, then the second place) that received pictures
  // since the last notice; their marks go, so the caller tells the user once.
  std::vector<std::string> TakeNotice();

private:
  std::string WriteInto(const std::string& folder, const std::string& name, const std::string& bytes,
                        std::string& failure);

  std::string m_path;
  std::string m_secondPlace;
};

} // namespace tarsel::saving

// Where pictures go that exist only in the program while they are at risk:
// "Rescued pictures" in the program's per-user data folder, made 0700 (an
// existing one of the user's own is closed to others). Each picture is
// written under a name that tells its camera and number (a number added
// when the name is taken, so nothing there is ever overwritten).
//
// When that folder cannot be written (a full disk, a read-only one, a file at
// its place), the picture goes to the second place: "Rescued pictures" in a
// folder of the user's own on another file system that outlives a log-out
// and a reboot (/var/tmp/tarsel-<uid>), made and checked by
// MakePrivateFolder; TARSEL_RESCUE_SECOND_PLACE names another such folder.
// When another user (or anything but such a folder) holds that name, a
// private folder beside it takes its part (MakeOwnFolder), and the log says
// where.
//
// Each picture is written under its visible name (a new file, never one
// that exists), its mark first (RescueMark: its writer and size), its bytes
// next; the flushes (the file, its folder, the marks' folder) come after
// the bytes, on the caller's RescueFlusher when it gives one, else before
// Rescue returns. A kill at any moment after the write finds the picture
// under that name, and the next start tells of it; a power cut before the
// flushes leaves a copy that its mark tells from a whole one. A copy is on
// the process's list of copies in flight (CopiesInFlight) from its file's
// making until its flushes end, it fails or it is removed. A picture whose
// mark cannot be written goes to the second place with its mark. A start
// finds the notice (FindNotice) of the pictures whose writer is gone and
// counts them by place (WaitingPictures), their marks left until the user
// was told; nothing in a rescue place is ever deleted but a copy the program
// itself wrote and still finds unchanged (Remove). Removing a picture
// removes its mark too.
//
// Logs: a copy written while its picture may still be saved (`ahead`) says
// nothing; a picture left behind is logged with its path (LogLeftBehind).
//
// Threads: any, one object per thread. Failure: nothing is thrown; a picture
// that could not be written anywhere is logged with both reasons.
#pragma once

#include "app/saving/WaitingPictures.h"
#include "hostapi/IPictureFromCamera.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace tarsel::saving {

class RescueFlusher;
struct UnflushedCopy;

// A file the rescue folder wrote, and what it was when it was written: it is
// trusted, and removed, only while the path still names that file
// (RescueFolder::Unchanged), so a file someone else put at its place stays.
struct RescuedFile {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  // Cannot be set back as the modification time can.
  timespec changed{};

  bool written() const { return !path.empty(); }
};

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
  // gets, after the camera's name and a space, the name a saver gives it
  // (platform::safeFileName: "DCIM/IMG_7.JPG" is "Cam DCIM_IMG_7.JPG"). The
  // camera's name keeps apart the pictures of cameras that share a folder.
  static std::string NameFor(IPictureFromCamera& picture, const std::string& cameraName,
                             std::uint32_t counter, std::int32_t digits);

  explicit RescueFolder(std::string path = DefaultPath(), std::string secondPlace = DefaultSecondPlace());

  const std::string& Path() const { return m_path; }
  // "Rescued pictures" in the second place.
  std::string SecondPath() const;
  // Writes the picture's bytes as `name` (made one safe component of a
  // path) and returns the file written; none when it could be written
  // nowhere (or has no bytes). The log tells that the picture was not saved;
  // `ahead` of any outcome of its save, the log says nothing of it.
  RescuedFile Rescue(IPictureFromCamera& picture, const std::string& cameraName, const std::string& name);
  // With a `flusher` the copy's flushes are left to it; else they are done
  // before this returns.
  RescuedFile Rescue(const std::shared_ptr<const IPictureFromCamera::Bytes>& data,
                     const std::string& cameraName, const std::string& name, bool ahead = false,
                     RescueFlusher* flusher = nullptr);
  // Logs that the picture of `file` was left behind there (`mayBeSaved`: its save may still come).
  static void LogLeftBehind(const RescuedFile& file, const std::string& cameraName, bool mayBeSaved);
  // Whether `file` is still the file written: device, inode, size,
  // modification and change time.
  static bool Unchanged(const RescuedFile& file);
  // Removes a file Rescue wrote, while it is still that file, and its mark:
  // its picture is safe now. True when the file was removed.
  static bool Remove(const RescuedFile& file);
  // The user was told of a file this process wrote: its mark goes, the file stays.
  static void Told(const std::string& path);
  // The folders (this one, then the second places) that hold pictures whose
  // writer is gone and that were not told yet, with their counts. Their
  // marks stay until the caller told the user (WaitingPictures::Told).
  std::vector<WaitingPictures> FindNotice();

private:
  // The file written into `folder`, its flushes still to come (`unflushed`);
  // none, with the reason, on failure. `marked` says whether its mark was
  // written (else `failure` says why).
  RescuedFile WriteInto(const std::string& folder, const std::string& name, std::string_view bytes,
                        std::string& failure, bool& marked, UnflushedCopy& unflushed);
  // WriteInto the second place, which it names in `folder`.
  RescuedFile WriteSecond(const std::string& safe, std::string_view bytes, std::string& failure,
                          std::string& folder, bool& marked, UnflushedCopy& unflushed);

  std::string m_path;
  std::string m_secondPlace;
};

} // namespace tarsel::saving

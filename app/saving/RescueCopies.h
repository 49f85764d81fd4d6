// The copies on disk of one camera window's pictures that exist only in the
// program: at most one copy a picture, in the rescue folder, until the
// picture is saved or the user discards it (Discard removes the copy), or
// until the copy stays as the picture's rescue for good (Leave, or the
// window simply goes away).
//
// A picture that no card keeps gets its copy the moment it enters the
// window (KeepAhead): written by a thread of its own (RescueWriter), so the
// window goes on at once. Others are copied when they are at risk (Keep: a
// close request from outside, an end that cannot ask), at once, after any
// copy still being written. Copies are removed by that thread too, in turn
// (a copy discarded while it is being written goes as soon as it is whole),
// and only while the path is still the file that was written there
// (RescueFolder::Remove).
//
// Threads: the user-interface thread of its window; the results of the
// writer arrive as posted events (RescueWriter::EventType), which event()
// handles without letting anything out. Failure: nothing is thrown; a copy
// that could not be written is logged by the rescue folder; the next Keep of
// its picture tries again (KeepAhead does not: it tried once).
#pragma once

#include "app/saving/RescueFolder.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarsel::saving {

class RescueWriter;

class RescueCopies : public QObject {
public:
  explicit RescueCopies(RescueFolder folder = RescueFolder());
  // The copies being written are finished first (RescueWriter's deadline).
  ~RescueCopies() override;

  // Starts writing a copy of `picture` named `name` (RescueFolder::NameFor)
  // on the writer thread unless it has one, one is being written or the
  // writing failed.
  void KeepAhead(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name);
  // Writes a copy now unless it has one (one being written is waited for);
  // true when it has one now.
  bool Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name);
  // Whether the picture's copy is written (not one still being written).
  bool Has(IPictureFromCamera* picture) const;
  // The picture was saved or discarded: its copy goes.
  void Discard(IPictureFromCamera* picture);
  void DiscardAll();
  // Returns once the copies being written are whole and those discarded are gone.
  void WaitForDisk();
  // The copies stay where they are as the pictures' rescue, once those being
  // written are whole; they are no longer followed. Returns their folders,
  // each once. With `told` the user has just been told where they are: the
  // next start does not tell again.
  std::vector<std::string> LeaveAll(bool told = false);

protected:
  bool event(QEvent* event) override;

private:
  struct Copy {
    std::uint64_t id = 0;
    CRefPtr<IPictureFromCamera> picture;
    // Empty while the copy is being written, or when it could not be.
    RescuedFile file;
    bool failed = false;
  };
  Copy* Find(IPictureFromCamera* picture);
  RescueWriter& Writer();
  void TakeResults();
  // Removes the copy, or gives up its write.
  void Drop(const Copy& copy);

  RescueFolder m_folder;
  std::vector<Copy> m_copies;
  std::uint64_t m_lastId = 0;
  // Made with the first KeepAhead.
  std::unique_ptr<RescueWriter> m_writer;
};

} // namespace tarsel::saving

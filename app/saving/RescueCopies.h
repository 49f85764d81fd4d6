// The copies on disk of one camera window's pictures that exist only in the
// program: at most one copy a picture, in the rescue folder, until the
// picture is saved or the user discards it (Discard removes the copy), or
// until the copy stays as the picture's rescue for good (Leave, or the
// window simply goes away).
//
// A picture that no card keeps gets its copy where it arrives: the thread
// that receives it hands it to the handler ArrivalHandler gives, which
// queues it on a thread of its own (RescueWriter, RescueArrivals); the window
// takes that copy over when the picture reaches it (KeepAhead), or queues
// one then. Others are copied when they are at risk (Keep: a close request
// from outside, an end that cannot ask), at once, after any copy still being
// written. Copies are removed by that thread too, in turn (a copy discarded
// while it is being written goes as soon as it is whole), and only while the
// path is still the file that was written there (RescueFolder::Remove).
//
// A copy is trusted only while it is the file written (RescueFolder::
// Unchanged): Keep, Has and LeaveAll check it, and a picture whose copy was
// removed, overwritten or replaced is written again under a name no file
// has, the other file left alone. The log names a copy only when it is left
// behind: a Keep that leaves it, a failed save (KeepAhead's `leftBehind`),
// LeaveAll.
//
// Threads: the user-interface thread of its window, but the arrival handler;
// the results of the writer arrive as posted events (RescueWriter::
// EventType), which event() handles without letting anything out. Failure:
// nothing is thrown; a copy that could not be written is logged by the
// rescue folder; the next Keep of its picture tries again (KeepAhead does
// not: it tried once).
#pragma once

#include "app/saving/RescueFolder.h"
#include "hostapi/IPictureFromCamera.h"
#include "hostapi/RefPtr.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarsel::saving {

class RescueArrivals;
class RescueWriter;

class RescueCopies : public QObject {
public:
  explicit RescueCopies(RescueFolder folder = RescueFolder());
  // The copies being written are finished first (RescueWriter's deadline).
  ~RescueCopies() override;

  // What the thread that receives the pictures calls with each picture that
  // no card keeps, the moment it has its bytes; any thread.
  std::function<void(IPictureFromCamera&)> ArrivalHandler();
  // The name of the next picture that arrives (RescueFolder::NameFor).
  void ExpectArrival(const std::string& cameraName, std::uint32_t number, std::int32_t digits);
  // Takes over the copy that started as `picture` arrived, else starts
  // writing one named `name` (RescueFolder::NameFor) on the writer thread,
  // unless it has one, one is being written or the writing failed. With
  // `leftBehind` (its save failed) the log names the copy.
  void KeepAhead(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name,
                 bool leftBehind = false);
  // Writes a copy now unless it has one that is still the file written (one
  // being written is waited for); true when it has one now. With `leave`
  // the copy is left behind (an end, a close that does not ask): logged.
  bool Keep(IPictureFromCamera* picture, const std::string& cameraName, const std::string& name,
            bool leave = true);
  // Whether the picture's copy is written and still the file written.
  bool Has(IPictureFromCamera* picture) const;
  // The picture was saved or discarded: its copy goes.
  void Discard(IPictureFromCamera* picture);
  void DiscardAll();
  // Returns once the copies being written are whole and those discarded are gone.
  void WaitForDisk();
  // The copies stay where they are as the pictures' rescue, once those being
  // written are whole (and those changed written again); they are no longer
  // followed, and each is logged. Returns their folders, each once. With
  // `told` the user has just been told where they are: the next start does
  // not tell again.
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
    std::string cameraName;
    // The log named the copy.
    bool logged = false;
    // The log names the copy once it is written.
    bool leftBehind = false;
  };
  Copy* Find(IPictureFromCamera* picture);
  // Takes over the copy queued as `picture` arrived, if any.
  void Adopt(IPictureFromCamera* picture, const std::string& cameraName);
  RescueWriter& Writer();
  void TakeResults();
  // Removes the copy, or gives up its write.
  void Drop(const Copy& copy);
  // Whether the copy is on disk now: written again when it is no longer the
  // file written. `leave` logs it.
  bool Ensure(Copy& copy, const std::string& name, bool leave);
  void LogLeft(Copy& copy);

  RescueFolder m_folder;
  std::vector<Copy> m_copies;
  // Copies queued as their pictures arrived whose results came before the
  // window took them over (no picture yet).
  std::vector<Copy> m_arrived;
  std::shared_ptr<RescueArrivals> m_arrivals;
  // Made with the first copy written ahead.
  std::unique_ptr<RescueWriter> m_writer;
};

} // namespace tarsel::saving

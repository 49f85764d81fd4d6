// The mark a rescued picture leaves in its folder's ".rescued-not-told",
// named as the picture: the process that wrote it (WriterIdentity's line)
// and the picture's size, so that a start tells the pictures of writers that
// are gone, and a copy that a power cut left short from a whole one. Written
// before the picture's bytes: whatever cuts their write short, the name is
// told.
//
// Any thread; each call touches only the paths it is given.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace tarsel::saving {

struct RescueMark {
  static constexpr const char* kFolder = ".rescued-not-told";

  // The writer's line; empty in an unreadable mark, one longer than a mark
  // is, or one a power cut left empty.
  std::string writer;
  // None in marks of earlier versions, and in a mark that is not whole (no
  // writer, a size cut short or followed by anything).
  std::optional<off_t> size;

  // The mark of the picture at `picture`.
  static std::string PathOf(const std::string& picture);
  // Leaves the mark of the picture `name` of `folder` (`size` bytes),
  // naming this process; whole or not at all. The folder is flushed by the
  // caller. False, with errno set, when it could not be written.
  static bool Write(const std::string& folder, const std::string& name, off_t size);
  static RescueMark Read(const std::string& mark);
  // Whether this process wrote the mark.
  bool OfThisProcess() const;
};

} // namespace tarsel::saving

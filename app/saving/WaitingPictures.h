// What a start finds in one rescue place: the pictures that writers that are
// gone left there and nobody was told of yet, and how many of them may be
// incomplete. Nothing there is ever deleted: a picture whose mark says more
// bytes than it has (a power cut before its flush) is told as possibly
// incomplete; a temporary copy of a writer that is gone (one killed before
// it renamed it) gets a visible name and is told, as possibly incomplete
// unless it is a whole JPEG picture. The marks told go, so each picture is
// told once; those of a writer that still runs stay.
//
// Any thread; each call touches only the folder it is given.
#pragma once

#include <string>

namespace tarsel::saving {

struct WaitingPictures {
  std::string folder;
  int count = 0;
  int incomplete = 0;

  // Takes the notice of `folder`; a count of 0 when it has no news.
  static WaitingPictures Take(const std::string& folder);
};

// The name a picture takes when `name` is taken: "stem (n+1)ext" for n >= 1.
std::string NumberedName(const std::string& name, unsigned index);
// How many numbered names a picture tries before it gives up.
constexpr unsigned kNumberedNames = 99999;

} // namespace tarsel::saving

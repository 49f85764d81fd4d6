// What a start finds in one rescue place: the pictures that writers that are
// gone left there and nobody was told of yet, and how many of them may be
// incomplete. Nothing there is ever deleted: a picture whose mark says more
// bytes than it has (a power cut before its flush) is told as possibly
// incomplete; a temporary copy of a writer that is gone (one killed before
// it renamed it) is told, as possibly incomplete unless it is a whole JPEG
// picture, and gets a visible name (made by the one rule for a camera's
// name) once told. Whether a writer is gone is platform::writerIsGone's one
// rule, for marks and temporary copies alike.
//
// Finding removes nothing: the marks of the pictures told go only once the
// user was told (Told), so a start that ends before its notice is shown
// leaves them to the next start; those of a writer that may still run stay.
//
// Any thread; each call touches only the folder it is given.
#pragma once

#include <string>
#include <vector>

namespace tarsel::saving {

struct WaitingPictures {
  std::string folder;
  int count = 0;
  int incomplete = 0;

  // Reads the notice of `folder`; a count of 0 when it has no news.
  static WaitingPictures Find(const std::string& folder);
  // The user was told: the marks of the pictures counted go (while each is
  // still the mark read), the temporary copies counted get visible names.
  void Told();

private:
  struct Mark {
    std::string path;
    std::string writer;
  };
  struct Leftover {
    std::string name;
    std::string visible;
  };
  std::vector<Mark> m_marks;
  std::vector<Leftover> m_leftovers;
  bool m_olderMark = false;
};

// The name tried `index` when a picture's `name` is taken, to find a free
// one: `name` itself first, then "stem (index+1)ext".
std::string FreeNameCandidate(const std::string& name, unsigned index);
// How many names a picture tries before it gives up.
constexpr unsigned kFreeNameCandidates = 99999;

} // namespace tarsel::saving

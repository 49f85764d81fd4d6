// The rescued copies of a folder that a test may read: a copy is made under
// its visible name first, then its mark (".rescued-not-told/<name>": the
// writer's line and the copy's size), then its bytes; so a test that waits
// for a copy waits for its bytes whole, never for its name alone.
//
// Any thread; reads only the folder it is given. A folder that is missing or
// unreadable has no copies.
#pragma once

#include <map>
#include <string>

namespace tarsel::test {

// The visible files of `folder` whose bytes are all there: each as long as
// its mark says, by name, with their bytes. A file without a mark, or with
// one that names no size, is not counted.
std::map<std::string, std::string> wholeCopiesIn(const std::string& folder);

} // namespace tarsel::test

// A home of the test process's own. CTest gives each test a home below the
// build tree named after the test, so two runs of one build at once (two
// ctest runs, or ctest beside tools/run-whole-programs.py) would share it:
// one case's set-up would clear the settings and pictures of its twin in the
// other run. Before anything else of the process runs, a fresh folder is
// made below the home CTest gave, and every environment variable naming a
// place in that home (HOME, the XDG folders, the registry hives, the rescue
// folder's second place) is pointed into it, so the programs a test starts
// inherit it too; the folder is removed with its contents when the process
// ends normally.
//
// Linked into every test program as an object of its own, which sets itself
// going; only a home below the build's test home is replaced, so a test
// program run by hand with the user's home keeps its environment.
//
// Threads: runs before main, on the one thread there is, and at exit.
// Failure: a folder that cannot be made leaves the environment as CTest set
// it, said on standard error.
#pragma once

#include <string>

namespace tarsel::test {

// The folder made for this process; empty when the home was left as given.
const std::string& ownTestHome();

} // namespace tarsel::test

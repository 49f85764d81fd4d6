// The last chance of pictures that exist only in the program when the
// process ends through exit() while its window is still there: the display
// connection broke (Qt then ends the process with status 1 from inside the
// event loop) or a library gave up. While an object is armed, a handler run
// by exit() calls its rescue once, unless RunNow ran it before.
//
// Threads: made and destroyed on the user-interface thread; the rescue runs
// only when exit() is called on that thread (another thread cannot touch the
// windows safely). Nothing the rescue throws leaves the handler. One armed
// object at a time: a later one replaces the earlier.
#pragma once

#include <functional>

namespace tarsel::program {

class ExitRescue {
public:
  explicit ExitRescue(std::function<void()> rescue);
  ~ExitRescue();
  ExitRescue(const ExitRescue&) = delete;
  ExitRescue& operator=(const ExitRescue&) = delete;

  // Runs the armed rescue now, once, while everything is still alive: the
  // toolkit says the display connection broke just before it calls exit(),
  // whose handler comes after the static objects made since arming are gone.
  static void RunNow();
};

} // namespace tarsel::program

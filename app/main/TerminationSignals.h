// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface
// thread, so the program can end as if the user closed its window: the
// handler only writes the signal's number and the moment it arrived (the
// monotonic clock) to a pipe (what is safe inside a handler); a thread of
// this object's own reads them, counts the requests and hands each on to
// the thread the object lives in, where terminationRequested is emitted once
// per signal received, with that moment, so a bound on the end counts from
// the request though the event loop came to it late. The first SIGTERM or
// SIGINT may ask about unsaved pictures; a later request, or a hang-up,
// cannot: for such a request `cannotAsk` runs on the reading thread at once,
// before the request is handed on, so a bound on the end is set going while
// the user-interface thread is busy elsewhere (inside a camera's call).
//
// Threads: construct and destroy on the user-interface thread; `cannotAsk`
// runs on the reading thread and must not touch the windows. One object at a
// time: a second one installs nothing (isInstalled() false). The destructor
// puts the handlers that were there before back and ends the reading thread;
// requests not yet handed on are dropped with the object.
#pragma once

#include <QObject>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

namespace tarsel::program {

class TerminationSignals : public QObject {
  Q_OBJECT

public:
  using CannotAsk = std::function<void(std::chrono::steady_clock::time_point arrived)>;

  explicit TerminationSignals(CannotAsk cannotAsk = {}, QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  bool isInstalled() const { return m_readFd >= 0; }

signals:
  void terminationRequested(int signalNumber, std::chrono::steady_clock::time_point arrived, bool mayAsk);

private:
  void readPipe(int readFd);

  const CannotAsk m_cannotAsk;
  int m_readFd = -1;
  std::thread m_reader;
  struct sigaction m_previousTerm {};
  struct sigaction m_previousInt {};
  struct sigaction m_previousHup {};
};

} // namespace tarsel::program

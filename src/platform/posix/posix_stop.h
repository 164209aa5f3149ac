// Requests to stop on POSIX systems: SIGINT, SIGTERM and SIGHUP only record that they came, and
// SIGPIPE is ignored. This record is the program's one process-wide fact; everything that waits
// looks at it.
#pragma once

#include <memory>

namespace dl::platform {

// Installs the handlers for as long as it lives and puts the previous ones back when it goes. The
// record starts empty with each installation.
class PosixStopSignals {
 public:
  PosixStopSignals();
  ~PosixStopSignals();
  PosixStopSignals(const PosixStopSignals&) = delete;
  PosixStopSignals& operator=(const PosixStopSignals&) = delete;

 private:
  struct Previous;
  std::unique_ptr<Previous> previous_;
};

// 0, or the number of the first signal that asked the program to stop.
int PosixStopSignal();
// How many requests to stop have come (a second one cuts the ending short).
int PosixStopRequests();
// A descriptor that becomes readable with the first request to stop and stays so, for a wait
// (poll) to end on; -1 while no handlers are installed.
int PosixStopFd();

// Waits `ms` milliseconds, or less when a request to stop comes or has come. With `onlyHard` set,
// only a second request ends the wait early.
void PosixStoppableSleep(unsigned ms, bool onlyHard = false);

}  // namespace dl::platform

// Serving the simulated library on a pseudo-terminal in real time: the host opens the slave end
// as its serial port, and every byte it writes reaches the model at the time it arrives; every
// byte the model has ready goes out when it is due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library_model.h"
#include "transcript.h"

namespace dl::sim {

// The master end of a pseudo-terminal in raw mode; closed when destroyed.
class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens one; on failure returns false and `error` says why.
  bool Open(std::string& error);
  int fd() const { return fd_; }
  const std::string& slave() const { return slave_; }

 private:
  int fd_ = -1;
  std::string slave_;
};

struct ServeLimits {
  std::optional<std::uint32_t> idleExitSeconds;  // no byte from the host for this long
  std::string exitAfter;                         // a command word that ends the run
};

// kHungUp: a scenario fault closed the line; the master end is closed, so the host sees the
// line gone.
enum class ServeEnd { kSignal, kIdle, kExitCommand, kHungUp, kError };

// Serves until a signal in `signalFd` (a signalfd for SIGTERM and SIGINT) or a limit ends it.
ServeEnd Serve(PseudoTerminal& pty, int signalFd, LibraryModel& model, Transcript& transcript,
               const ServeLimits& limits, std::string& error);

}  // namespace dl::sim

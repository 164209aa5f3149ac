#include "platform/posix/posix_stop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>

namespace dl::platform {

namespace {

constexpr std::array<int, 3> kStopSignals{SIGINT, SIGTERM, SIGHUP};

// What the handler records: the first signal and the count of requests. Only the handler writes
// them; everything else reads.
volatile std::sig_atomic_t g_stopSignal = 0;
volatile std::sig_atomic_t g_stopRequests = 0;
// The handler also writes a byte into this pipe, whose read end a wait polls beside its own
// descriptor: a request that comes just before the wait begins still ends it at once.
int g_wakeRead = -1;
int g_wakeWrite = -1;

void OnStopSignal(int signal) {
  const int savedErrno = errno;
  if (g_stopSignal == 0) g_stopSignal = signal;
  if (g_stopRequests < 1000) g_stopRequests = g_stopRequests + 1;
  if (g_wakeWrite >= 0) {
    const char byte = 1;
    // Non-blocking: a full pipe (a thousand signals) is readable already, which is all it is for.
    if (write(g_wakeWrite, &byte, 1) < 0) {
    }
  }
  errno = savedErrno;
}

}  // namespace

struct PosixStopSignals::Previous {
  std::array<struct sigaction, kStopSignals.size()> stops{};
  struct sigaction pipe {};
};

PosixStopSignals::PosixStopSignals() : previous_(std::make_unique<Previous>()) {
  g_stopSignal = 0;
  g_stopRequests = 0;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wakeRead = ends[0];
    g_wakeWrite = ends[1];
  }

  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  // No SA_RESTART: a blocking call that the signal interrupts comes back, so that a second request
  // can cut the ending short wherever it waits.
  stop.sa_flags = 0;
  sigemptyset(&stop.sa_mask);
  for (const int signal : kStopSignals)
    sigaddset(&stop.sa_mask, signal);
  for (std::size_t i = 0; i < kStopSignals.size(); ++i)
    sigaction(kStopSignals[i], &stop, &previous_->stops[i]);

  // A console that cannot be written to (a pipe whose reader has gone) is no reason to leave a
  // board half written: the write fails instead, and its text is dropped.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previous_->pipe);
}

PosixStopSignals::~PosixStopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i)
    sigaction(kStopSignals[i], &previous_->stops[i], nullptr);
  sigaction(SIGPIPE, &previous_->pipe, nullptr);
  const int read = g_wakeRead;
  const int write = g_wakeWrite;
  g_wakeRead = -1;
  g_wakeWrite = -1;
  if (read >= 0) close(read);
  if (write >= 0) close(write);
}

int PosixStopSignal() {
  return g_stopSignal;
}

int PosixStopRequests() {
  return g_stopRequests;
}

int PosixStopFd() {
  return g_wakeRead;
}

void PosixStoppableSleep(unsigned ms, bool onlyHard) {
  using SteadyClock = std::chrono::steady_clock;
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (onlyHard ? g_stopRequests >= 2 : g_stopSignal != 0) return;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return;
    // A negative descriptor is left out by poll, which then only sleeps; a signal interrupts it
    // either way, and the loop looks at the record again.
    pollfd wake{onlyHard ? -1 : g_wakeRead, POLLIN, 0};
    poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
  }
}

}  // namespace dl::platform

#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "loss_marker.h"
#include "monitor_words.h"

namespace dl::sim {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = 4096;

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

std::string FirstWord(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  return UpperCase(line.substr(start, line.find_first_of(" \t", start) - start));
}

// One serving run: what the model has said that is not out yet, whether a host has the line open,
// and the moments that end the run.
class Server {
 public:
  Server(PseudoTerminal& pty, int signalFd, LibraryModel& model, Transcript& transcript,
         const ServeLimits& limits)
      : pty_(pty), signalFd_(signalFd), model_(model), transcript_(transcript), limits_(limits) {}

  // What is due goes out; then the run ends if a limit says so, or waits for the host, the next
  // byte due, a limit or a signal. The end, once there is one.
  std::optional<ServeEnd> Round(std::string& error) {
    const Micros t = Now();
    TakeDueBytes(t);
    if (!SendPending(t, error)) return ServeEnd::kError;
    if (const auto end = LimitReached(t)) return end;
    return Listen(t, error);
  }

 private:
  using Clock = std::chrono::steady_clock;

  Micros Now() const { return std::chrono::duration_cast<Micros>(Clock::now() - start_); }

  void TakeLosses() {
    for (const LineLoss& loss : model_.TakeLosses())
      (loss.toHost ? toHost_ : fromHost_).Add(loss);
  }

  void TakeDueBytes(Micros t) {
    while (pending_.size() < kChunk) {
      const auto at = model_.NextByteAt(t);
      if (!at || *at > t) break;
      pending_ += static_cast<char>(model_.TakeByte(t));
    }
    TakeLosses();
  }

  // Out to the host, as much as the line takes; or lost, when no host has the line open. False
  // when the line failed.
  bool SendPending(Micros t, std::string& error) {
    if (pending_.empty()) return true;
    if (hostGone_) {
      transcript_.Lost(pending_, t);
      toHost_.Skip(pending_.size());
      pending_.clear();
      return true;
    }
    const ssize_t n = write(pty_.fd(), pending_.data(), pending_.size());
    if (n > 0) {
      const auto sent = static_cast<std::size_t>(n);
      toHost_.Record(transcript_, std::string_view(pending_).substr(0, sent), t);
      pending_.erase(0, sent);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
      error = SystemError("write");
      return false;
    }
    return true;
  }

  void WatchForExitCommand(Micros t) {
    if (limits_.exitAfter.empty() || endAt_) return;
    for (; commandsSeen_ < model_.Commands().size(); ++commandsSeen_) {
      if (FirstWord(model_.Commands()[commandsSeen_].line) == UpperCase(limits_.exitAfter))
        endAt_ = t + 500ms;
    }
  }

  std::optional<Micros> IdleLimit() const {
    if (!limits_.idleExitSeconds) return std::nullopt;
    return lastHostByte_ + std::chrono::seconds(*limits_.idleExitSeconds);
  }

  std::optional<ServeEnd> LimitReached(Micros t) {
    WatchForExitCommand(t);
    if (pending_.empty()) toHost_.Flush(transcript_);
    if (endAt_ && t >= *endAt_ && pending_.empty()) return ServeEnd::kExitCommand;
    if (!hangUpAt_ && pending_.empty() && model_.HungUp(t)) {
      hangUpAt_ = t + 500ms;
      transcript_.Note("the library hangs up the line", t);
    }
    if (hangUpAt_ && t >= *hangUpAt_) return ServeEnd::kHungUp;
    if (const auto idle = IdleLimit(); idle && t >= *idle) return ServeEnd::kIdle;
    return std::nullopt;
  }

  // How long to sleep: until the next byte is due or a limit passes, a second at the most.
  int WaitMs(Micros t) const {
    Micros wait = 1s;
    if (const auto next = model_.NextByteAt(t)) wait = std::min(wait, *next - t);
    for (const std::optional<Micros>& limit : {endAt_, hangUpAt_, IdleLimit()}) {
      if (limit) wait = std::min(wait, *limit - t);
    }
    if (hostGone_) wait = std::min<Micros>(wait, 20ms);  // a closed slave cannot be polled for
    return static_cast<int>(std::max<std::int64_t>(0, (wait.count() + 999) / 1000));
  }

  std::optional<ServeEnd> Listen(Micros t, std::string& error) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0},
                     {pty_.fd(), static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0}};
    if (poll(fds, hostGone_ ? 1 : 2, WaitMs(t)) < 0 && errno != EINTR) {
      error = SystemError("poll");
      return ServeEnd::kError;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(signalFd_, &info, sizeof info) < 0) {
        // Nothing to do: the signal is what ends the run either way.
      }
      return ServeEnd::kSignal;
    }
    if (hostGone_) {
      LookForHost();
      return std::nullopt;
    }
    return HearHost(fds[1].revents, error);
  }

  void LookForHost() {
    pollfd probe{pty_.fd(), POLLIN, 0};
    if (poll(&probe, 1, 0) >= 0 && (probe.revents & POLLHUP) == 0) {
      hostGone_ = false;
      transcript_.Note("host opened the line", Now());
    }
  }

  std::optional<ServeEnd> HearHost(short revents, std::string& error) {
    if ((revents & POLLIN) != 0) {
      char buffer[kChunk];
      const ssize_t n = read(pty_.fd(), buffer, sizeof buffer);
      if (n > 0) {
        Heard(std::string_view(buffer, static_cast<std::size_t>(n)));
        return std::nullopt;
      }
      if (n < 0 && errno != EIO && errno != EAGAIN && errno != EINTR) {
        error = SystemError("read");
        return ServeEnd::kError;
      }
    }
    if ((revents & (POLLHUP | POLLIN)) != 0) {
      // The slave's last user closed it (read gives EIO, poll says HUP).
      hostGone_ = true;
      transcript_.Note("host closed the line", Now());
    }
    return std::nullopt;
  }

  void Heard(std::string_view bytes) {
    const Micros heard = Now();
    model_.Receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                   heard);
    TakeLosses();
    fromHost_.Record(transcript_, bytes, heard);
    lastHostByte_ = heard;
  }

  PseudoTerminal& pty_;
  int signalFd_;
  LibraryModel& model_;
  Transcript& transcript_;
  const ServeLimits& limits_;
  const Clock::time_point start_ = Clock::now();
  std::string pending_;    // taken from the model, not yet written
  bool hostGone_ = false;  // the host closed the slave: what the library says meanwhile is lost
  Micros lastHostByte_ = Now();
  std::optional<Micros> endAt_;  // once the exit command was heard: a moment to answer it
  std::size_t commandsSeen_ = 0;
  std::optional<Micros> hangUpAt_;  // once the library hung up: a moment for the host to read
  LossMarker toHost_{true};
  LossMarker fromHost_{false};
};

}  // namespace

PseudoTerminal::~PseudoTerminal() {
  if (fd_ >= 0) close(fd_);
}

bool PseudoTerminal::Open(std::string& error) {
  fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    error = SystemError("posix_openpt");
    return false;
  }
  if (grantpt(fd_) != 0 || unlockpt(fd_) != 0) {
    error = SystemError("grantpt/unlockpt");
    return false;
  }
  char name[256];
  if (ptsname_r(fd_, name, sizeof name) != 0) {
    error = SystemError("ptsname_r");
    return false;
  }
  slave_ = name;
  // Raw 8-bit both ways: no echo by the terminal itself, no line editing, no CR/LF translation
  // (the monitors' "\r\n" and the host's bare "\n" must pass unchanged), no XON/XOFF.
  termios settings{};
  if (tcgetattr(fd_, &settings) != 0) {
    error = SystemError("tcgetattr");
    return false;
  }
  cfmakeraw(&settings);
  cfsetispeed(&settings, B38400);
  cfsetospeed(&settings, B38400);
  if (tcsetattr(fd_, TCSANOW, &settings) != 0) {
    error = SystemError("tcsetattr");
    return false;
  }
  return true;
}

ServeEnd Serve(PseudoTerminal& pty, int signalFd, LibraryModel& model, Transcript& transcript,
               const ServeLimits& limits, std::string& error) {
  Server server(pty, signalFd, model, transcript, limits);
  for (;;) {
    if (const std::optional<ServeEnd> end = server.Round(error)) return *end;
  }
}

}  // namespace dl::sim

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
#include <deque>

#include "monitor_words.h"

namespace dl::sim {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kChunk = 4096;

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// The transcript of one direction, with the bytes the line lost in that direction put where they
// were. `first` is the stream position of the first of `bytes`; a loss at position p lies before
// the byte at p (towards the host, where the lost byte never arrived) or is the byte at p (from the
// host, whose bytes all came through the pseudo-terminal).
class LossMarker {
 public:
  explicit LossMarker(bool toHost) : toHost_(toHost) {}

  void Add(const LineLoss& loss) { losses_.push_back(loss); }

  // Records `bytes` and the losses among them (towards the host: also those right behind them).
  void Record(Transcript& transcript, std::string_view bytes, Micros at) {
    std::size_t done = 0;
    while (!losses_.empty() && losses_.front().position <= position_ + bytes.size()) {
      const LineLoss loss = losses_.front();
      if (loss.position < position_ + done) {  // behind what is recorded already
        losses_.pop_front();
        continue;
      }
      const std::size_t index = static_cast<std::size_t>(loss.position - position_);
      if (!toHost_ && index >= bytes.size()) break;
      Emit(transcript, bytes.substr(done, index - done), at);
      const char lost = static_cast<char>(loss.value);
      transcript.LostOnLine(toHost_, std::string_view(&lost, 1), loss.at);
      done = toHost_ ? index : index + 1;
      losses_.pop_front();
    }
    Emit(transcript, bytes.substr(done), at);
    position_ += bytes.size();
  }

  // Bytes that went nowhere (no host had the line open): the losses among them go with them.
  void Skip(std::size_t count) {
    position_ += count;
    while (!losses_.empty() && losses_.front().position <= position_)
      losses_.pop_front();
  }

  // Losses past everything recorded so far (the last bytes of a reply were lost).
  void Flush(Transcript& transcript) {
    while (toHost_ && !losses_.empty() && losses_.front().position <= position_) {
      const char lost = static_cast<char>(losses_.front().value);
      transcript.LostOnLine(true, std::string_view(&lost, 1), losses_.front().at);
      losses_.pop_front();
    }
  }

 private:
  void Emit(Transcript& transcript, std::string_view bytes, Micros at) {
    if (bytes.empty()) return;
    if (toHost_) {
      transcript.ToHost(bytes, at);
    } else {
      transcript.FromHost(bytes, at);
    }
  }

  bool toHost_;
  std::uint64_t position_ = 0;
  std::deque<LineLoss> losses_;
};

std::string FirstWord(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  return UpperCase(line.substr(start, line.find_first_of(" \t", start) - start));
}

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
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto now = [&] { return std::chrono::duration_cast<Micros>(Clock::now() - start); };

  std::string pending;    // taken from the model, not yet written
  bool hostGone = false;  // the host closed the slave: what the library says meanwhile is lost
  Micros lastHostByte = now();
  std::optional<Micros> endAt;  // once the exit command was heard: a moment to answer it
  std::size_t commandsSeen = 0;
  std::optional<Micros> hangUpAt;  // once the library hung up: a moment for the host to read
  LossMarker toHost(true);
  LossMarker fromHost(false);
  const auto takeLosses = [&] {
    for (const LineLoss& loss : model.TakeLosses())
      (loss.toHost ? toHost : fromHost).Add(loss);
  };

  for (;;) {
    const Micros t = now();
    while (pending.size() < kChunk) {
      const auto at = model.NextByteAt(t);
      if (!at || *at > t) break;
      pending += static_cast<char>(model.TakeByte(t));
    }
    takeLosses();
    if (!pending.empty() && hostGone) {
      transcript.Lost(pending, t);
      toHost.Skip(pending.size());
      pending.clear();
    } else if (!pending.empty()) {
      const ssize_t n = write(pty.fd(), pending.data(), pending.size());
      if (n > 0) {
        toHost.Record(transcript, std::string_view(pending).substr(0, static_cast<std::size_t>(n)),
                      t);
        pending.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
        error = SystemError("write");
        return ServeEnd::kError;
      }
    }

    if (!limits.exitAfter.empty() && !endAt) {
      for (; commandsSeen < model.Commands().size(); ++commandsSeen) {
        if (FirstWord(model.Commands()[commandsSeen].line) == UpperCase(limits.exitAfter))
          endAt = t + 500ms;
      }
    }
    if (pending.empty()) toHost.Flush(transcript);
    if (endAt && t >= *endAt && pending.empty()) return ServeEnd::kExitCommand;
    if (!hangUpAt && pending.empty() && model.HungUp(t)) {
      hangUpAt = t + 500ms;
      transcript.Note("the library hangs up the line", t);
    }
    if (hangUpAt && t >= *hangUpAt) return ServeEnd::kHungUp;
    const auto idleLimit =
        limits.idleExitSeconds
            ? std::optional<Micros>(lastHostByte + std::chrono::seconds(*limits.idleExitSeconds))
            : std::nullopt;
    if (idleLimit && t >= *idleLimit) return ServeEnd::kIdle;

    // Sleep until the next byte is due, a limit passes, the host talks or a signal comes.
    Micros wait = 1s;
    if (const auto next = model.NextByteAt(t)) wait = std::min(wait, *next - t);
    if (endAt) wait = std::min(wait, *endAt - t);
    if (hangUpAt) wait = std::min(wait, *hangUpAt - t);
    if (idleLimit) wait = std::min(wait, *idleLimit - t);
    if (hostGone) wait = std::min<Micros>(wait, 20ms);  // a closed slave cannot be polled for
    if (!pending.empty() && hostGone) wait = Micros{0};
    const int timeoutMs = static_cast<int>(std::max<std::int64_t>(0, (wait.count() + 999) / 1000));
    pollfd fds[2] = {{signalFd, POLLIN, 0},
                     {pty.fd(), static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0}};
    if (poll(fds, hostGone ? 1 : 2, timeoutMs) < 0 && errno != EINTR) {
      error = SystemError("poll");
      return ServeEnd::kError;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) < 0) {
        // Nothing to do: the signal is what ends the run either way.
      }
      return ServeEnd::kSignal;
    }
    if (hostGone) {
      pollfd probe{pty.fd(), POLLIN, 0};
      if (poll(&probe, 1, 0) >= 0 && (probe.revents & POLLHUP) == 0) {
        hostGone = false;
        transcript.Note("host opened the line", now());
      }
      continue;
    }
    if ((fds[1].revents & POLLIN) != 0) {
      char buffer[kChunk];
      const ssize_t n = read(pty.fd(), buffer, sizeof buffer);
      if (n > 0) {
        const Micros heard = now();
        const std::string_view bytes(buffer, static_cast<std::size_t>(n));
        model.Receive(
            std::span(reinterpret_cast<const std::uint8_t*>(buffer), static_cast<std::size_t>(n)),
            heard);
        takeLosses();
        fromHost.Record(transcript, bytes, heard);
        lastHostByte = heard;
        continue;
      }
      if (n < 0 && errno != EIO && errno != EAGAIN && errno != EINTR) {
        error = SystemError("read");
        return ServeEnd::kError;
      }
    }
    if ((fds[1].revents & (POLLHUP | POLLIN)) != 0) {
      // The slave's last user closed it (read gives EIO, poll says HUP).
      hostGone = true;
      transcript.Note("host closed the line", now());
    }
  }
}

}  // namespace dl::sim

#include "platform/posix/posix_serial_port.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <utility>

#include "platform/posix/posix_stop.h"

namespace dl::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until `deadline`, rounded up so that poll never wakes a hair too early, and
// kept within what poll accepts.
int RemainingMs(SteadyClock::time_point deadline) {
  const auto left = deadline - SteadyClock::now();
  if (left <= SteadyClock::duration::zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<decltype(ms)>(ms, INT_MAX));
}

// The time `count` bytes take on the line: ten bits each (start, eight data, stop) at 38400 bit/s.
std::chrono::milliseconds LineTime(std::size_t count) {
  return std::chrono::milliseconds((static_cast<std::uint64_t>(count) * 10 * 1000 + 38399) / 38400);
}

// Bytes a UART may hold beyond the driver's queue (its transmit FIFO and shift register), which
// the queue count does not show.
constexpr std::size_t kTransmitterBytes = 64;
// How much longer than their line time the queued bytes may take to leave (a far end that holds
// the line off with the hardware handshake lets none go).
constexpr std::chrono::milliseconds kCloseDrainSlack{2000};

// Bytes still queued for sending; 0 where the driver cannot tell.
std::size_t QueuedForSending(int fd) {
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

// Lets what is queued leave the line at our settings before other settings return, so that the
// last command is not sent at another speed. tcdrain would do it, but waits without a bound; a
// line held off stops here after a bounded wait and drops what is left instead.
void DrainBounded(int fd) {
  const std::size_t queued = QueuedForSending(fd);
  const auto deadline =
      SteadyClock::now() + LineTime(queued + kTransmitterBytes) + kCloseDrainSlack;
  // A second request to stop ends the wait: the operator wants the program gone now.
  const auto cutShort = [] { return PosixStopRequests() >= 2; };
  std::size_t left = queued;
  while (left > 0 && SteadyClock::now() < deadline && !cutShort()) {
    PosixStoppableSleep(static_cast<unsigned>(LineTime(std::min(left, kTransmitterBytes)).count()),
                        true);
    left = QueuedForSending(fd);
  }
  if (left > 0) {
    tcflush(fd, TCOFLUSH);
    return;
  }
  // The queue is empty, but the last bytes may still be in the transmitter: a few milliseconds,
  // once per run.
  PosixStoppableSleep(static_cast<unsigned>(LineTime(kTransmitterBytes).count()), true);
}

}  // namespace

DeviceFd::~DeviceFd() {
  Release();
}

DeviceFd::DeviceFd(DeviceFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      exclusive_(std::exchange(other.exclusive_, false)),
      restore_(std::exchange(other.restore_, std::nullopt)),
      lowLatencyOff_(std::exchange(other.lowLatencyOff_, nullptr)) {}

DeviceFd& DeviceFd::operator=(DeviceFd&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    exclusive_ = std::exchange(other.exclusive_, false);
    restore_ = std::exchange(other.restore_, std::nullopt);
    lowLatencyOff_ = std::exchange(other.lowLatencyOff_, nullptr);
  }
  return *this;
}

bool DeviceFd::MakeExclusive() {
  if (ioctl(fd_, TIOCEXCL) != 0) return false;
  exclusive_ = true;
  return true;
}

void DeviceFd::Release() {
  if (fd_ < 0) return;
  if (restore_) {
    DrainBounded(fd_);
    tcsetattr(fd_, TCSANOW, &*restore_);
  }
  if (lowLatencyOff_ != nullptr) lowLatencyOff_->Set(fd_, false);
  if (exclusive_) ioctl(fd_, TIOCNXCL);
  close(fd_);  // also drops the lock taken with flock
  fd_ = -1;
  exclusive_ = false;
  restore_.reset();
  lowLatencyOff_ = nullptr;
}

PosixSerialPort::PosixSerialPort(DeviceFd fd, const PosixSerialOptions& options)
    : fd_(std::move(fd)), writeSlack_(options.writeSlack) {}

bool PosixSerialPort::SetReadTimeout(std::uint32_t ms) {
  readTimeoutMs_ = ms;
  return true;
}

SerialRead PosixSerialPort::ReadByte(std::uint8_t& byte) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(readTimeoutMs_);
  for (;;) {
    // The wait ends early with a request to stop: the stop descriptor turns readable with it.
    if (PosixStopSignal() != 0) return SerialRead::kNothing;
    std::array<pollfd, 2> waits{pollfd{fd_.get(), POLLIN, 0}, pollfd{PosixStopFd(), POLLIN, 0}};
    const int ready = poll(waits.data(), waits.size(), RemainingMs(deadline));
    const pollfd& request = waits[0];
    if (ready < 0) {
      if (errno == EINTR) continue;  // resumes with the time that is left
      return SerialRead::kFailed;
    }
    if (ready == 0) {
      if (SteadyClock::now() >= deadline) return SerialRead::kNothing;
      continue;
    }
    if (request.revents == 0) continue;  // only the stop descriptor: looked at above
    if ((request.revents & POLLIN) != 0) {
      const ssize_t got = read(fd_.get(), &byte, 1);
      if (got == 1) return SerialRead::kByte;
      if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      // 0 is end of file: the far end has gone (a closed pseudo-terminal answers so at once,
      // every time), as is EIO from a device that was pulled out.
      return SerialRead::kFailed;
    }
    return SerialRead::kFailed;  // POLLHUP, POLLERR or POLLNVAL without data to read
  }
}

bool PosixSerialPort::Write(std::span<const std::uint8_t> bytes) {
  const auto deadline = SteadyClock::now() + LineTime(bytes.size()) + writeSlack_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || errno != EAGAIN) return false;
    if (!WaitWritable(deadline)) {
      // What is still queued would reach the board long after it stopped waiting for it.
      tcflush(fd_.get(), TCOFLUSH);
      return false;
    }
  }
  return true;
}

bool PosixSerialPort::WaitWritable(SteadyClock::time_point deadline) {
  for (;;) {
    pollfd request{fd_.get(), POLLOUT, 0};
    const int ready = poll(&request, 1, RemainingMs(deadline));
    if (ready < 0) {
      // A first request to stop lets the reply go out whole; a second one gives it up.
      if (errno == EINTR && PosixStopRequests() < 2) continue;
      return false;
    }
    if (ready == 0) {
      if (SteadyClock::now() >= deadline) return false;
      continue;
    }
    return (request.revents & POLLOUT) != 0 && (request.revents & (POLLERR | POLLHUP)) == 0;
  }
}

}  // namespace dl::platform

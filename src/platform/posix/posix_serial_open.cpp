// Opening a serial device step by step; each step that fails is named so that the operator sees
// which one it was.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/posix/posix_serial_port.h"

namespace dl::platform {

namespace {

// Everything that would change or drop received bytes, or stop the line on XON/XOFF.
constexpr tcflag_t kInputProcessing = IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR |
                                      ICRNL | IXON | IXOFF | IXANY | IMAXBEL
#if defined(IUCLC)
                                      | IUCLC
#endif
#if defined(IUTF8)
                                      | IUTF8
#endif
    ;

// Line editing, echo and signal characters.
constexpr tcflag_t kLocalProcessing = ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN;

// Parity and stop bits beyond the one we use.
constexpr tcflag_t kFramingBits = PARENB | PARODD | CSTOPB
#if defined(CMSPAR)
                                  | CMSPAR
#endif
    ;

// 38400 bit/s, 8 data bits, no parity, one stop bit, raw 8-bit in both directions, no XON/XOFF,
// the receiver on and modem lines ignored (a 3-wire line has no carrier). Hardware handshake and
// hang-up on close stay as the port had them.
void SetLineSettings(termios& settings) {
  settings.c_iflag &= ~kInputProcessing;
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~kLocalProcessing;
  settings.c_cflag &= ~(kFramingBits | CSIZE);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  // One byte completes a read; the wait itself is ours (poll with the port's read time-out).
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetospeed(&settings, B38400);
  cfsetispeed(&settings, B38400);
}

// tcsetattr succeeds when any one change was applied, so the settings are read back and checked.
bool HasLineSettings(const termios& settings) {
  const speed_t in = cfgetispeed(&settings);
  return cfgetospeed(&settings) == B38400 && (in == B38400 || in == B0) &&
         (settings.c_iflag & kInputProcessing) == 0 && (settings.c_oflag & OPOST) == 0 &&
         (settings.c_lflag & kLocalProcessing) == 0 && (settings.c_cflag & kFramingBits) == 0 &&
         (settings.c_cflag & CSIZE) == CS8 && (settings.c_cflag & CREAD) != 0 &&
         (settings.c_cflag & CLOCAL) != 0;
}

// USB adapters otherwise hold received bytes for up to 16 ms, which costs every block of a
// download two turnarounds. Best effort: where the driver has no such switch or refuses it, the
// line works as before, only with slower turnarounds, and nothing is said. What we turned on goes
// off again at close.
void AskForLowLatency(DeviceFd& fd, LowLatencySwitch& lowLatency) {
  const std::optional<bool> on = lowLatency.IsOn(fd.get());
  if (!on.has_value() || *on) return;
  if (lowLatency.Set(fd.get(), true)) fd.SwitchLowLatencyOffOnClose(lowLatency);
}

}  // namespace

std::unique_ptr<SerialPort> OpenPosixSerialDevice(const std::string& device,
                                                  SerialOpenFailure& failure,
                                                  const PosixSerialOptions& options) {
  const auto fail = [&failure](SerialOpenStep step, int error) -> std::unique_ptr<SerialPort> {
    failure = {step, static_cast<std::uint32_t>(error)};
    return nullptr;
  };

  // A name without a directory (COM0, which no UART here stands for) is not a device path; it
  // must not open a file of that name in the current directory.
  if (device.find('/') == std::string::npos) return fail(SerialOpenStep::kOpen, ENOENT);
  // Only terminal devices are opened at all: a file or a pipe named by mistake stays untouched.
  struct stat node {};
  if (stat(device.c_str(), &node) != 0) return fail(SerialOpenStep::kOpen, errno);
  if (!S_ISCHR(node.st_mode)) return fail(SerialOpenStep::kOpen, ENODEV);

  // Non-blocking, so that a line without carrier cannot hang the open; reads and writes wait with
  // poll and their own bounds, so the descriptor stays non-blocking.
  DeviceFd fd(open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return fail(SerialOpenStep::kOpen, errno);
  if (isatty(fd.get()) == 0) return fail(SerialOpenStep::kOpen, ENODEV);
  // A second program on the same line would interleave its bytes with ours: refuse it here. The
  // lock stops root too, which TIOCEXCL does not.
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return fail(SerialOpenStep::kOpen, errno == EWOULDBLOCK ? EBUSY : errno);
  if (!fd.MakeExclusive()) return fail(SerialOpenStep::kOpen, errno);

  AskForLowLatency(fd,
                   options.lowLatency != nullptr ? *options.lowLatency : SystemLowLatencySwitch());

  termios settings{};
  if (tcgetattr(fd.get(), &settings) != 0) return fail(SerialOpenStep::kGetState, errno);
  // From here on, closing (also after a failed step below) puts these settings back.
  fd.RestoreOnClose(settings);
  SetLineSettings(settings);
  if (tcsetattr(fd.get(), TCSANOW, &settings) != 0) return fail(SerialOpenStep::kSetState, errno);
  termios applied{};
  if (tcgetattr(fd.get(), &applied) != 0) return fail(SerialOpenStep::kSetState, errno);
  if (!HasLineSettings(applied)) return fail(SerialOpenStep::kSetState, EINVAL);

  // The read time-out needs no call here: the port starts at 6000 ms and keeps it itself.
  return std::make_unique<PosixSerialPort>(std::move(fd), options);
}

}  // namespace dl::platform

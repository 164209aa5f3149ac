// A serial device opened through the POSIX terminal interface: the descriptor that owns it, the
// open port, and the open steps that lead from a device path to a configured port.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace dl::platform {

// The low-latency switch of a serial driver (on Linux, ASYNC_LOW_LATENCY in the serial
// information). Tests put a driver of their own in its place.
class LowLatencySwitch {
 public:
  virtual ~LowLatencySwitch() = default;
  // Whether the driver holds received bytes back as little as it can; nothing when it has no such
  // switch (pseudo-terminals, UARTs of other systems) or does not say.
  virtual std::optional<bool> IsOn(int fd) = 0;
  // False when the driver refuses.
  virtual bool Set(int fd, bool on) = 0;
};

// The switch of the system we run on; it holds no state of its own.
LowLatencySwitch& SystemLowLatencySwitch();

// The descriptor of an opened terminal device. Before the descriptor is closed, the line settings
// it found are put back and the exclusive use is undone: a line shared with a terminal program
// (or a pseudo-terminal, which outlives our descriptor while its other end stays open) must be
// left as it was, and must not refuse the next program (or our own next run) for good.
class DeviceFd {
 public:
  DeviceFd() = default;
  explicit DeviceFd(int fd) : fd_(fd) {}
  ~DeviceFd();
  DeviceFd(DeviceFd&& other) noexcept;
  DeviceFd& operator=(DeviceFd&& other) noexcept;
  DeviceFd(const DeviceFd&) = delete;
  DeviceFd& operator=(const DeviceFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // TIOCEXCL: further opens of the device are refused (except for root, which the caller's lock
  // stops instead). False with errno set when the driver refuses.
  bool MakeExclusive();
  // The settings to put back at close: those the line had before we changed them.
  void RestoreOnClose(const termios& settings) { restore_ = settings; }
  // We turned the driver's low latency on: it goes off again before the descriptor is closed.
  void SwitchLowLatencyOffOnClose(LowLatencySwitch& lowLatency) { lowLatencyOff_ = &lowLatency; }

 private:
  void Release();

  int fd_ = -1;
  bool exclusive_ = false;
  std::optional<termios> restore_;
  LowLatencySwitch* lowLatencyOff_ = nullptr;
};

struct PosixSerialOptions {
  // How long a write may wait, beyond the time its bytes need on the line at 38400 bit/s, for the
  // driver to take them (a line held off by hardware handshake must not hang the program).
  std::chrono::milliseconds writeSlack{5000};
  // The driver's low-latency switch; none given: the system's. It must outlive the port.
  LowLatencySwitch* lowLatency = nullptr;
};

// An open, configured port. The read time-out lives here; a read waits for it with poll.
class PosixSerialPort final : public SerialPort {
 public:
  PosixSerialPort(DeviceFd fd, const PosixSerialOptions& options);

  bool SetReadTimeout(std::uint32_t ms) override;
  SerialRead ReadByte(std::uint8_t& byte) override;
  bool Write(std::span<const std::uint8_t> bytes) override;

 private:
  bool WaitWritable(std::chrono::steady_clock::time_point deadline);

  DeviceFd fd_;
  std::uint32_t readTimeoutMs_ = 6000;
  std::chrono::milliseconds writeSlack_;
};

// Opens `device` (a path; a bare name such as COM0 is refused without looking into the current
// directory), locks it for this program alone, turns the driver's low latency on where it offers
// the switch and lets us (silently left as it is otherwise), and sets 38400 bit/s, 8 data bits, no
// parity, one stop bit, raw transfer, no XON/XOFF. Closing puts the line settings and the latency
// back as they were found. On failure returns nullptr with the failing step and the system's error
// code; nothing stays open or changed.
std::unique_ptr<SerialPort> OpenPosixSerialDevice(const std::string& device,
                                                  SerialOpenFailure& failure,
                                                  const PosixSerialOptions& options = {});

}  // namespace dl::platform

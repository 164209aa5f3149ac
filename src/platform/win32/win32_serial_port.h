// A serial port opened through the Win32 communications calls: the handle that owns it, the open
// port, and the open steps that lead from a device name to a configured port.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/platform.h"

namespace dl::platform {

// The handle of an opened port. Before it is closed, the line settings and time-outs it found are
// put back: a port shared with a terminal program must be left as that program set it.
class PortHandle {
 public:
  PortHandle() = default;
  explicit PortHandle(HANDLE handle) : handle_(handle) {}
  ~PortHandle();
  PortHandle(PortHandle&& other) noexcept;
  PortHandle& operator=(PortHandle&& other) noexcept;
  PortHandle(const PortHandle&) = delete;
  PortHandle& operator=(const PortHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }
  void RestoreStateOnClose(const DCB& state) { state_ = state; }
  void RestoreTimeoutsOnClose(const COMMTIMEOUTS& timeouts) { timeouts_ = timeouts; }

 private:
  void Release();

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::optional<DCB> state_;
  std::optional<COMMTIMEOUTS> timeouts_;
};

// The port's time-outs for a read time-out of `readMs`: a one-byte read returns as soon as a byte
// is there, or after `readMs` with none; a write is bounded (see win32_rules.h).
COMMTIMEOUTS PortTimeouts(std::uint32_t readMs);

// An open, configured port. Every read and write is one synchronous request; the time-outs live in
// the driver.
class Win32SerialPort final : public SerialPort {
 public:
  explicit Win32SerialPort(PortHandle handle) : handle_(std::move(handle)) {}

  bool SetReadTimeout(std::uint32_t ms) override;
  SerialRead ReadByte(std::uint8_t& byte) override;
  bool Write(std::span<const std::uint8_t> bytes) override;

 private:
  void ClearLineErrors();

  PortHandle handle_;
};

// Opens `device` ("\\.\COM3") for this program alone, sets the driver queues, 38400 bit/s, 8 data
// bits, no parity, one stop bit, binary, no XON/XOFF, no NUL stripping, no abort on error (every
// other line setting as the port had it) and the time-outs of PortTimeouts(6000). On failure
// returns nullptr with the failing step and the system's error code; nothing stays open.
std::unique_ptr<SerialPort> OpenWin32SerialDevice(const std::string& device,
                                                  SerialOpenFailure& failure);

}  // namespace dl::platform

#include "platform/win32/win32_serial_port.h"

#include <utility>

#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_stop.h"

namespace dl::platform {

namespace {

// A synchronous write returns once the driver has handed its bytes to the UART, whose transmit
// FIFO may still hold a few; they leave within this time at 38400 bit/s (64 bytes at 0.26 ms),
// before other line settings return.
constexpr DWORD kTransmitterDrainMs = 17;

}  // namespace

COMMTIMEOUTS PortTimeouts(std::uint32_t readMs) {
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = readMs;
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMarginMs;
  return timeouts;
}

PortHandle::~PortHandle() {
  Release();
}

PortHandle::PortHandle(PortHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)),
      state_(std::exchange(other.state_, std::nullopt)),
      timeouts_(std::exchange(other.timeouts_, std::nullopt)) {}

PortHandle& PortHandle::operator=(PortHandle&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    state_ = std::exchange(other.state_, std::nullopt);
    timeouts_ = std::exchange(other.timeouts_, std::nullopt);
  }
  return *this;
}

void PortHandle::Release() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  if (state_) {
    Sleep(kTransmitterDrainMs);
    SetCommState(handle_, &*state_);
  }
  if (timeouts_) SetCommTimeouts(handle_, &*timeouts_);
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  state_.reset();
  timeouts_.reset();
}

bool Win32SerialPort::SetReadTimeout(std::uint32_t ms) {
  COMMTIMEOUTS timeouts = PortTimeouts(ms);
  return SetCommTimeouts(handle_.get(), &timeouts) != 0;
}

void Win32SerialPort::ClearLineErrors() {
  // A framing, parity or overrun error stops every later request on a port whose abort-on-error
  // another program set (we clear it at open, but a driver may still report one): once cleared,
  // the next request goes on. Once per failed request; what the errors were is not needed.
  DWORD errors = 0;
  COMSTAT status{};
  ClearCommError(handle_.get(), &errors, &status);
}

SerialRead Win32SerialPort::ReadByte(std::uint8_t& byte) {
  // With the interval time-out at MAXDWORD and no multiplier, the request returns at once with a
  // byte that is there or comes, or after the constant with none. A port cannot tell a far end
  // that has gone from one that is silent: both come back empty.
  DWORD got = 0;
  BOOL read = FALSE;
  {
    // The request to stop ends this read from the handler's thread (the request is aborted).
    const Win32ReadWait waiting;
    if (Win32StopSignal() != 0) return SerialRead::kNothing;
    read = ReadFile(handle_.get(), &byte, 1, &got, nullptr);
  }
  if (!read) {
    if (Win32StopSignal() != 0) return SerialRead::kNothing;
    ClearLineErrors();
    return SerialRead::kFailed;
  }
  return got == 1 ? SerialRead::kByte : SerialRead::kNothing;
}

bool Win32SerialPort::Write(std::span<const std::uint8_t> bytes) {
  // One request; the write time-outs end it when the line does not take the bytes in time, and it
  // then reports fewer bytes written.
  DWORD written = 0;
  if (!WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                 nullptr)) {
    ClearLineErrors();
    return false;
  }
  return written == bytes.size();
}

}  // namespace dl::platform

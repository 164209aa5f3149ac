// Opening a serial port step by step; each step that fails is named so that the operator sees
// which one it was.
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_serial_port.h"
#include "platform/win32/win32_text.h"

namespace dl::platform {

namespace {

// The driver queues: room for a whole download block and its request lines either way.
constexpr DWORD kQueueBytes = 66560;

// 38400 bit/s, 8 data bits, no parity, one stop bit, binary transfer, no XON/XOFF either way and
// NUL bytes kept. Abort-on-error off: a port that another program left with it on would fail
// every request after the first framing error until the error is cleared. The hardware handshake,
// parity checking, the error character and the XON/XOFF limits and characters stay as the port
// had them.
void SetLineSettings(DCB& state) {
  state.BaudRate = CBR_38400;
  state.ByteSize = 8;
  state.Parity = NOPARITY;
  state.StopBits = ONESTOPBIT;
  state.fBinary = TRUE;
  state.fOutX = FALSE;
  state.fInX = FALSE;
  state.fNull = FALSE;
  state.fAbortOnError = FALSE;
}

}  // namespace

std::unique_ptr<SerialPort> OpenWin32SerialDevice(const std::string& device,
                                                  SerialOpenFailure& failure) {
  const auto fail = [&failure](SerialOpenStep step) -> std::unique_ptr<SerialPort> {
    failure = {step, static_cast<std::uint32_t>(GetLastError())};
    return nullptr;
  };

  // No sharing: a second program on the same line would interleave its bytes with ours.
  // Synchronous (not overlapped): every request waits for its own end, bounded by the time-outs.
  PortHandle port(CreateFileW(WideText(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  if (!port) return fail(SerialOpenStep::kOpen);

  if (!SetupComm(port.get(), kQueueBytes, kQueueBytes)) return fail(SerialOpenStep::kConfigure);

  DCB state{};
  state.DCBlength = sizeof state;
  if (!GetCommState(port.get(), &state)) return fail(SerialOpenStep::kGetState);
  // From here on, closing (also after a failed step below) puts these settings back.
  port.RestoreStateOnClose(state);
  SetLineSettings(state);
  if (!SetCommState(port.get(), &state)) return fail(SerialOpenStep::kSetState);

  COMMTIMEOUTS found{};
  if (!GetCommTimeouts(port.get(), &found)) return fail(SerialOpenStep::kGetTimeouts);
  port.RestoreTimeoutsOnClose(found);
  COMMTIMEOUTS timeouts = PortTimeouts(kInitialReadTimeoutMs);
  if (!SetCommTimeouts(port.get(), &timeouts)) return fail(SerialOpenStep::kSetTimeouts);

  return std::make_unique<Win32SerialPort>(std::move(port));
}

}  // namespace dl::platform

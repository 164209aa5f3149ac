// The run's one serial port: opening it by number, the read time-out, single-byte reads with a
// time limit, writes and closing. Everything the program exchanges with the library passes here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

class WireTrace;

// What every serial operation works with: the clock that measures its time limits and paces its
// retries, the console for its messages, and the run's port (empty while no port is open). The
// handle belongs to the run record; the exit routine resets the same pointer. With a wire trace,
// the port opened here is traced, and waits that end without what they waited for are recorded.
struct ComLine {
  platform::Clock& clock;
  Console& console;
  std::unique_ptr<platform::SerialPort>& handle;
  WireTrace* trace = nullptr;  // owned by the run record; outlives the port
};

// The character time limit of every read above this layer.
inline constexpr std::uint32_t kComCharLimitMs = 6000;

// How a read of the line ended: what it asked for came, or the line fell silent first (or said
// more than the reader listens to).
enum class ReadResult { kOk, kTimedOut };

// Opens port number `port` (the device it names on this system) and records it as the line's
// handle, traced when the line keeps a trace. True, or false after printing why it failed; the
// caller then runs the exit routine and ends with exit code 1. A failed open leaves the handle as
// it was.
[[nodiscard]] bool OpenComPort(const ComLine& line, platform::Platform& platform,
                               std::uint8_t port);

// Opens and configures `device`. On failure prints the message of the step that failed (for the
// open itself the device, the system's text and any advice for the operator) and returns nullptr.
// With a `trace`, the open or its failure is recorded there and the port comes back traced.
std::unique_ptr<platform::SerialPort> OpenComDevice(Console& console, platform::Platform& platform,
                                                    const std::string& device,
                                                    WireTrace* trace = nullptr);

// Closes the port if it is open; otherwise does nothing.
void CloseComPort(const ComLine& line);

// How long one read request waits for a byte. A failure (or no port open) prints
// "SetCommTimeouts failed\n"; the port keeps its previous time-out and the caller goes on.
void SetComReadTimeout(const ComLine& line, std::uint32_t ms);

// Reads one byte: kOk with `byte` set, or kTimedOut when none came within `limitMs`. The limit is
// measured in whole clock seconds and tested between read requests, so a call lasts up to the limit
// plus one read request and one pause. Eleven empty read requests end it early. With no port open,
// or once a request to stop has come (Clock::StopSignal), it reports a time-out at once; a request
// that comes while it waits ends the wait.
[[nodiscard]] ReadResult ReadComByte(const ComLine& line, std::uint8_t& byte,
                                     std::uint32_t limitMs);

// Writes all the bytes in one request; the platform's success flag. Nothing is written, and false
// returned, when no port is open or a request to stop has come. An empty text or buffer sends
// nothing.
bool WriteComString(const ComLine& line, std::string_view text);
bool WriteComBytes(const ComLine& line, std::span<const std::uint8_t> bytes);

}  // namespace dl

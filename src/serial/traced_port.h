// The run's port with a wire trace kept of it: every request passes to the port it wraps unchanged,
// and what went out, what came in and how each read ended goes into the trace. The code above the
// port sees no difference.
#pragma once

#include <memory>

#include "platform/platform.h"
#include "serial/wire_trace.h"

namespace dl {

class TracedSerialPort final : public platform::SerialPort {
 public:
  // `trace` outlives the port.
  TracedSerialPort(std::unique_ptr<platform::SerialPort> port, WireTrace& trace);
  // Closes the port it wraps (which puts the line back), then records the close and writes the
  // trace out.
  ~TracedSerialPort() override;
  TracedSerialPort(const TracedSerialPort&) = delete;
  TracedSerialPort& operator=(const TracedSerialPort&) = delete;

  bool SetReadTimeout(std::uint32_t ms) override;
  platform::SerialRead ReadByte(std::uint8_t& byte) override;
  bool Write(std::span<const std::uint8_t> bytes) override;

 private:
  std::unique_ptr<platform::SerialPort> port_;
  WireTrace& trace_;
  std::uint32_t readTimeoutMs_ = 6000;  // every port starts with it
};

}  // namespace dl

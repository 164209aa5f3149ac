/*
 * Passes each port call on to the wrapped port and reports its outcome to the WireTrace. An empty
 * read is reported with the read time limit the port is taken to hold, which SetReadTimeout keeps
 * current.
 */
#include "serial/traced_port.h"

namespace dl {

TracedSerialPort::TracedSerialPort(std::unique_ptr<platform::SerialPort> port, WireTrace& trace)
    : port_(std::move(port)), trace_(trace) {}

TracedSerialPort::~TracedSerialPort() {
  // Reset first, so that the close is recorded after the wrapped port is gone and the flush writes
  // that record too.
  port_.reset();
  trace_.Closed();
  trace_.Flush();
}

bool TracedSerialPort::SetReadTimeout(std::uint32_t ms) {
  const bool taken = port_->SetReadTimeout(ms);
  // A refused limit leaves the previous one in force, and later empty reads report it.
  if (taken) readTimeoutMs_ = ms;
  trace_.ReadTimeoutSet(ms, taken);
  return taken;
}

platform::SerialRead TracedSerialPort::ReadByte(std::uint8_t& byte) {
  // Taken before the read, so that ReadNothing can tell how long an empty read lasted.
  const std::int64_t start = trace_.Now();
  const platform::SerialRead result = port_->ReadByte(byte);
  switch (result) {
    case platform::SerialRead::kByte:
      trace_.Received(byte);
      break;
    case platform::SerialRead::kNothing:
      trace_.ReadNothing(readTimeoutMs_, start);
      break;
    case platform::SerialRead::kFailed:
      trace_.ReadFailed();
      break;
  }
  return result;
}

bool TracedSerialPort::Write(std::span<const std::uint8_t> bytes) {
  const std::int64_t at = trace_.Now();
  const bool whole = port_->Write(bytes);
  trace_.Sent(bytes, at, whole);
  return whole;
}

}  // namespace dl

// The far end of a simulated serial line: a scripted byte queue in unit tests, or the simulated
// library. Time is the caller's (virtual in tests, real when served on a pseudo-terminal), counted
// in microseconds from an arbitrary start.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace dl::fake {

using Micros = std::chrono::microseconds;

class SerialPeer {
 public:
  virtual ~SerialPeer() = default;
  // The host wrote these bytes at time `now`.
  virtual void Receive(std::span<const std::uint8_t> bytes, Micros now) = 0;
  // When the next byte for the host is (or will be) ready, if the peer has one coming without
  // further input. A time at or before `now` means it is ready.
  virtual std::optional<Micros> NextByteAt(Micros now) = 0;
  // Hands over the next byte; only called once NextByteAt(now) has said it is ready.
  virtual std::uint8_t TakeByte(Micros now) = 0;
  // True once the far end has gone away (a pulled cable, a closed pseudo-terminal).
  virtual bool HungUp(Micros /*now*/) { return false; }
};

}  // namespace dl::fake

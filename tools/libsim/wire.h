// The two directions of the serial line between host and library: when each byte has gone
// through (at 38400 bit/s with ten bits a byte when throttled, at once otherwise) and which bytes
// a bad line loses on the way.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/fake/serial_peer.h"

namespace dl::sim {

using Micros = dl::fake::Micros;

// Microseconds that `bytes` bytes take at 38400 bit/s, ten bits a byte, rounded up.
Micros ThrottledDuration(std::uint64_t bytes);

// One direction of the line.
class WireDirection {
 public:
  WireDirection(bool throttled, std::uint32_t dropEvery)
      : throttled_(throttled), dropEvery_(dropEvery) {}

  struct Passage {
    Micros at;  // when the byte has gone through
    bool lost;  // the line lost it (it still took its time)
  };
  // A byte handed to the line at `at`.
  Passage Pass(Micros at);

 private:
  bool throttled_;
  std::uint32_t dropEvery_;
  Micros lastAt_{0};
  Micros burstStart_{0};
  std::uint64_t burstBytes_ = 0;
  std::uint64_t count_ = 0;
};

struct TimedByte {
  Micros at;
  std::uint8_t value;
};

// A byte the line lost. `position` says where it was in its direction's stream: towards the host,
// the count of bytes that did reach the host before it; from the host, the count of bytes the
// host had sent before it (lost ones included).
struct LineLoss {
  bool toHost = true;
  std::uint64_t position = 0;
  Micros at{0};
  std::uint8_t value = 0;
};

// Lost bytes kept for whoever records them (the transcript); beyond this many unclaimed ones only
// the count goes on.
inline constexpr std::size_t kLossesKept = 100000;

// The bytes on their way to the host, each with the time it is there.
class OutgoingLine {
 public:
  OutgoingLine(bool throttled, std::uint32_t dropEvery) : wire_(throttled, dropEvery) {}

  void Send(std::string_view bytes, Micros at);
  // When the first of `bytes` would be there if they were sent at `at` (nothing when the line
  // would lose them all). Changes nothing.
  std::optional<Micros> FirstArrivalIf(std::string_view bytes, Micros at) const;

  bool Empty() const { return queue_.empty(); }
  // When the last byte sent so far is there (or was, once taken).
  Micros LastArrival() const { return lastArrival_; }
  const TimedByte& Front() const { return queue_.front(); }
  void PopFront() { queue_.pop_front(); }

  // The bytes lost so far, unclaimed, and how many were lost in all.
  std::deque<LineLoss>& losses() { return losses_; }
  std::uint64_t lostCount() const { return lostCount_; }

 private:
  WireDirection wire_;
  std::deque<TimedByte> queue_;
  Micros lastArrival_{0};
  std::uint64_t queued_ = 0;  // bytes that went through, ever
  std::deque<LineLoss> losses_;
  std::uint64_t lostCount_ = 0;
};

}  // namespace dl::sim

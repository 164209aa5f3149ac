// The transcript of one direction of the served line, with the bytes the line lost in that
// direction put where they were.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "transcript.h"
#include "wire.h"

namespace dl::sim {

// Positions count the bytes of one direction since the start. A loss at position p lies before
// the byte at p (towards the host, where the lost byte never arrived) or is the byte at p (from the
// host, whose bytes all came through the pseudo-terminal).
class LossMarker {
 public:
  explicit LossMarker(bool toHost) : toHost_(toHost) {}

  void Add(const LineLoss& loss) { losses_.push_back(loss); }
  // Records `bytes` and the losses among them (towards the host: also those right behind them).
  void Record(Transcript& transcript, std::string_view bytes, Micros at);
  // Bytes that went nowhere (no host had the line open): the losses among them go with them.
  void Skip(std::size_t count);
  // Losses past everything recorded so far (the last bytes of a reply were lost).
  void Flush(Transcript& transcript);

 private:
  void Emit(Transcript& transcript, std::string_view bytes, Micros at);

  bool toHost_;
  std::uint64_t position_ = 0;
  std::deque<LineLoss> losses_;
};

}  // namespace dl::sim

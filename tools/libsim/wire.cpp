#include "wire.h"

namespace dl::sim {

Micros ThrottledDuration(std::uint64_t bytes) {
  // 10 bits at 38400 bit/s: 10e6 / 38400 = 3125 / 12 microseconds a byte.
  return Micros((bytes * 3125 + 11) / 12);
}

WireDirection::Passage WireDirection::Pass(Micros at) {
  ++count_;
  const bool lost = dropEvery_ != 0 && count_ % dropEvery_ == 0;
  // Bytes keep their order: none is through before the one handed over ahead of it.
  if (at < lastAt_) at = lastAt_;
  lastAt_ = at;
  if (!throttled_) return {at, lost};
  // A byte behind a busy line waits for it; on an idle line a new burst begins.
  if (at >= burstStart_ + ThrottledDuration(burstBytes_)) {
    burstStart_ = at;
    burstBytes_ = 0;
  }
  ++burstBytes_;
  return {burstStart_ + ThrottledDuration(burstBytes_), lost};
}

void OutgoingLine::Send(std::string_view bytes, Micros at) {
  for (const char c : bytes) {
    const auto passage = wire_.Pass(at);
    lastArrival_ = passage.at;
    if (!passage.lost) {
      queue_.push_back({passage.at, static_cast<std::uint8_t>(c)});
      ++queued_;
      continue;
    }
    ++lostCount_;
    if (losses_.size() < kLossesKept)
      losses_.push_back({true, queued_, passage.at, static_cast<std::uint8_t>(c)});
  }
}

std::optional<Micros> OutgoingLine::FirstArrivalIf(std::string_view bytes, Micros at) const {
  if (!queue_.empty()) return queue_.front().at;
  WireDirection wire = wire_;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto passage = wire.Pass(at);
    if (!passage.lost) return passage.at;
  }
  return std::nullopt;
}

}  // namespace dl::sim

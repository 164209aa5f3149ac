// The run's clock, which puts the waits of the run (the pause after a board, the settles, the
// pause before a download starts again) and the first request to stop into the wire trace when one
// is kept. Without a trace it only passes every call on.
#pragma once

#include "platform/platform.h"
#include "serial/wire_trace.h"

namespace dl {

class TracedClock final : public platform::Clock {
 public:
  explicit TracedClock(platform::Clock& clock) : clock_(clock) {}

  // From now on (until Detach) waits and the request to stop go into `trace`, which outlives it.
  void Attach(WireTrace& trace) { trace_ = &trace; }
  void Detach() { trace_ = nullptr; }
  // The clock it passes every call on to: the one a WireTrace takes its times from.
  platform::Clock& Untraced() { return clock_; }

  std::int64_t NowSeconds() override { return clock_.NowSeconds(); }
  std::int64_t NowMicros() override { return clock_.NowMicros(); }
  void SleepMs(std::uint32_t ms) override;
  int StopSignal() override;

 private:
  platform::Clock& clock_;
  WireTrace* trace_ = nullptr;
};

}  // namespace dl

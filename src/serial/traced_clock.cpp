#include "serial/traced_clock.h"

namespace dl {

void TracedClock::SleepMs(std::uint32_t ms) {
  // After a request to stop a sleep returns at once: no wait to record.
  if (trace_ == nullptr || clock_.StopSignal() != 0) {
    clock_.SleepMs(ms);
    return;
  }
  const std::int64_t start = trace_->Now();
  clock_.SleepMs(ms);
  // Recorded once it is over, so that one a request to stop cut short says how long it lasted;
  // then the stop itself.
  trace_->Slept(ms, start, trace_->Now(), clock_.StopSignal() != 0);
  trace_->CheckStop();
}

int TracedClock::StopSignal() {
  const int signal = clock_.StopSignal();
  if (signal != 0 && trace_ != nullptr) trace_->CheckStop();
  return signal;
}

}  // namespace dl

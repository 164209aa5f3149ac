#include "serial/traced_clock.h"

namespace dl {

void TracedClock::SleepMs(std::uint32_t ms) {
  if (trace_ == nullptr) {
    clock_.SleepMs(ms);
    return;
  }
  trace_->Slept(ms);
  clock_.SleepMs(ms);
  // A request to stop ends a sleep early: the record says when.
  trace_->CheckStop();
}

int TracedClock::StopSignal() {
  const int signal = clock_.StopSignal();
  if (signal != 0 && trace_ != nullptr) trace_->CheckStop();
  return signal;
}

}  // namespace dl

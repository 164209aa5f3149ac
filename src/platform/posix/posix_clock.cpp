#include <time.h>

#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_stop.h"

namespace dl::platform {

std::int64_t PosixClock::NowSeconds() {
  // The monotonic clock: setting the wall clock during a download must not end a wait early or
  // stretch it.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

std::int64_t PosixClock::NowMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void PosixClock::SleepMs(std::uint32_t ms) {
  // Any other signal cuts the sleep short too; it sleeps on for what is left.
  PosixStoppableSleep(ms);
}

int PosixClock::StopSignal() {
  return PosixStopSignal();
}

}  // namespace dl::platform

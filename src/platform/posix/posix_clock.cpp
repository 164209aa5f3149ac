#include <time.h>

#include <cerrno>

#include "platform/posix/posix_parts.h"

namespace dl::platform {

std::int64_t PosixClock::NowSeconds() {
  // The monotonic clock: setting the wall clock during a download must not end a wait early or
  // stretch it.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec);
}

void PosixClock::SleepMs(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal cuts the sleep short; sleep on for what is left.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace dl::platform

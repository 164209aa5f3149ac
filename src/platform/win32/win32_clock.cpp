#include <windows.h>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_stop.h"

namespace dl::platform {

std::int64_t Win32Clock::NowSeconds() {
  // Milliseconds since the system started: setting the wall clock during a download must not end
  // a wait early or stretch it, and the 64-bit count does not wrap after 49 days as the 32-bit one
  // does.
  return static_cast<std::int64_t>(GetTickCount64() / 1000);
}

std::int64_t Win32Clock::NowMicros() {
  // The performance counter: monotonic, and finer than the tick count's 10 to 16 ms. Whole seconds
  // and the rest apart, so that the product never leaves 64 bits.
  LARGE_INTEGER frequency{};
  LARGE_INTEGER counter{};
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  const std::int64_t perSecond = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  return counter.QuadPart / perSecond * 1000000 +
         counter.QuadPart % perSecond * 1000000 / perSecond;
}

void Win32Clock::SleepMs(std::uint32_t ms) {
  // The stop event is set with the first request to stop: a sleep then ends at once.
  if (const HANDLE stop = Win32StopEvent(); stop != nullptr) {
    WaitForSingleObject(stop, ms);
    return;
  }
  Sleep(ms);
}

int Win32Clock::StopSignal() {
  return Win32StopSignal();
}

}  // namespace dl::platform

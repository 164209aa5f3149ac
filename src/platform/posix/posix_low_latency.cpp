// The low-latency switch of Linux serial drivers: ASYNC_LOW_LATENCY in the serial information
// (TIOCGSERIAL, TIOCSSERIAL). Common USB serial adapters' drivers turn their latency timer down to
// 1 ms with it. On other systems, and on drivers without the request (pseudo-terminals), there is
// no switch.
#include <sys/ioctl.h>

#include "platform/posix/posix_serial_port.h"

#if defined(__linux__)
#include <linux/serial.h>
#endif

namespace dl::platform {

namespace {

class SystemSwitch final : public LowLatencySwitch {
 public:
  std::optional<bool> IsOn([[maybe_unused]] int fd) override {
#if defined(TIOCGSERIAL) && defined(ASYNC_LOW_LATENCY)
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) return std::nullopt;
    return (info.flags & ASYNC_LOW_LATENCY) != 0;
#else
    return std::nullopt;
#endif
  }

  bool Set([[maybe_unused]] int fd, [[maybe_unused]] bool on) override {
#if defined(TIOCGSERIAL) && defined(TIOCSSERIAL) && defined(ASYNC_LOW_LATENCY)
    // Only the one flag changes; everything else goes back as the driver gave it.
    serial_struct info{};
    if (ioctl(fd, TIOCGSERIAL, &info) != 0) return false;
    if (on)
      info.flags |= ASYNC_LOW_LATENCY;
    else
      info.flags &= ~ASYNC_LOW_LATENCY;
    return ioctl(fd, TIOCSSERIAL, &info) == 0;
#else
    return false;
#endif
  }
};

}  // namespace

LowLatencySwitch& SystemLowLatencySwitch() {
  // Holds no state: every call asks the driver of the descriptor it is given.
  static SystemSwitch system;
  return system;
}

}  // namespace dl::platform

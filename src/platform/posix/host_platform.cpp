#include "platform/host_platform.h"

#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_stop.h"

namespace dl::platform {

struct HostPlatform::Parts {
  // First in, last out: the handlers are there before anything can wait, and stay until the port
  // and the log file are closed.
  PosixStopSignals stops;
  PosixClock clock;
  PosixTerminal terminal;
  PosixTerminal errors{ConsoleStream::kError};
  PosixFileSystem files;
  PosixSystem system;
  PosixSerialPorts serial;
};

HostPlatform::HostPlatform()
    : parts_(std::make_unique<Parts>()),
      platform_(std::make_unique<Platform>(Platform{parts_->clock, parts_->terminal, parts_->files,
                                                    parts_->system, parts_->serial})) {}

HostPlatform::~HostPlatform() = default;

Terminal& HostPlatform::ErrorStream() {
  return parts_->errors;
}

}  // namespace dl::platform

#include "platform/host_platform.h"

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_stop.h"

namespace dl::platform {

struct HostPlatform::Parts {
  // First in, last out: the handler is there before anything can wait, and stays until the port
  // and the log file are closed.
  Win32StopEvents stops;
  Win32Clock clock;
  Win32Terminal terminal;
  Win32Terminal errors{ConsoleStream::kError};
  Win32FileSystem files;
  Win32System system;
  Win32SerialPorts serial;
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

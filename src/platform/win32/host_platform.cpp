#include "platform/host_platform.h"

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_stop.h"
#include "platform/win32/win32_text.h"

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

std::vector<std::string> ArgumentsFromUtf16(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(argc > 0 ? static_cast<std::size_t>(argc) : 0);
  for (int i = 0; i < argc; ++i)
    args.push_back(Utf8Text(argv[i]));
  return args;
}

}  // namespace dl::platform

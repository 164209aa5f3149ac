// The real platform of the system the program runs on (POSIX or Win32, chosen at build time).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dl::platform {

class HostPlatform {
 public:
  HostPlatform();
  ~HostPlatform();
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  Platform& Get() { return *platform_; }
  // Standard error, for a program whose standard output carries a document: its progress and
  // error lines go here. Written as the console is, at once and with the same line ends.
  Terminal& ErrorStream();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Platform> platform_;
};

#if defined(_WIN32)
// The command line as Windows hands it to wmain, in UTF-16, as the UTF-8 texts the program works
// with: every file name reaches the program whole, whatever the system's ANSI code page holds.
std::vector<std::string> ArgumentsFromUtf16(int argc, wchar_t** argv);
#endif

}  // namespace dl::platform

// The real platform of the system the program runs on (POSIX or Win32, chosen at build time).
#pragma once

#include <memory>

#include "platform/platform.h"

namespace dl::platform {

class HostPlatform {
 public:
  HostPlatform();
  ~HostPlatform();
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;

  Platform& Get() { return *platform_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Platform> platform_;
};

}  // namespace dl::platform

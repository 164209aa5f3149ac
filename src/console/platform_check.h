// The operating-system check at start-up: names the system on one line and tells the run which
// family's rules it follows (the pause at exit and the option E depend on it).
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

// Platform values, in the Win32 numbering that the run's rules use.
inline constexpr std::int32_t OS_PLATFORM_WIN32S = 0;
inline constexpr std::int32_t OS_PLATFORM_WINDOWS_9X = 1;
inline constexpr std::int32_t OS_PLATFORM_NT = 2;

// Prints the system's line and stores its platform id in `platform`; returns 1. When the system
// cannot be queried prints nothing, leaves `platform` as it is and returns 0.
int CheckOsPlatform(Console& console, platform::System& system, std::int32_t& platform);

}  // namespace dl

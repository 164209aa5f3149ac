// The system's own text for an operating-system error code.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

// Prints the text on a line of its own, or "Format message failed.  Error: %d\n" when the system
// has no text for the code.
void PrintSystemError(Console& console, platform::System& system, std::uint32_t code);

}  // namespace dl

// The banner that opens every run.
#pragma once

#include "console/console.h"

namespace dl {

// The library badge; the library-type messages name the same text.
inline constexpr const char* kLibraryBadge = "OMT 4712 LUN-1";

void PrintBanner(Console& console);

}  // namespace dl

// The banner that opens every run.
#pragma once

#include "console/console.h"

namespace dl {

void PrintBanner(Console& console);

}  // namespace dl

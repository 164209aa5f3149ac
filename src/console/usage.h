// The usage text. Which option lines it shows depends on the documented option string, which the
// caller passes in (the console knows nothing of the command line itself).
#pragma once

#include <string_view>

#include "console/console.h"

namespace dl {

// True when `letter` is one of the characters of the documented option string.
bool IsOptionShown(std::string_view documentedOptions, char letter);

void PrintUsage(Console& console, std::string_view documentedOptions);

}  // namespace dl

// Checks of the file names given on the command line.
#pragma once

#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

// True when the file's own name (after the last of `separators`) ends in the extension ".LIF",
// without regard to case, and nothing after it: lib.LIF, ../images/lib.lif and
// K100_5.03.0012.lif pass; lib.txt, lib.lif.bak and lib do not.
bool IsLifFileName(std::string_view name, std::string_view separators);

// A name no open could ever succeed with is refused now rather than halfway through a run: false
// after the message naming the option `letter`; true for a name the system may open.
bool CheckUsablePath(Console& console, platform::FileSystem& files, char letter,
                     std::string_view name);

}  // namespace dl

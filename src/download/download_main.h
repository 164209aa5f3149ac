// The program's entry: banner, priority, platform check, the options, then the run sequence.
#pragma once

#include <span>
#include <string>

#include "download/option_strings.h"
#include "platform/platform.h"

namespace dl {

// Runs the program once with `args` (args[0] is the program's own name) and returns its exit
// code. Tests pass other option strings to reach the disabled letters.
int DownloadMain(platform::Platform& platform, std::span<const std::string> args,
                 const OptionStrings& strings = kShippedOptionStrings);

}  // namespace dl

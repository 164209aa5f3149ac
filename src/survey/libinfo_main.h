// libinfo's entry: the options, the LIF file, the survey, and the table or the JSON document.
#pragma once

#include <span>
#include <string>

#include "platform/platform.h"

namespace dl {

// Runs libinfo once with `args` (args[0] is the program's own name) and returns its exit code.
// The table and the document go to the platform's console; `errors` (standard error) takes what is
// said about a refused command line and, with --json, the progress lines.
int LibinfoMain(platform::Platform& platform, platform::Terminal& errors,
                std::span<const std::string> args);

}  // namespace dl

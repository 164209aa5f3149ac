// What the program does after the last option. It ends the run itself: every way out goes through
// EndRun, and the result is the program's exit code.
#pragma once

#include "download/run.h"

namespace dl {

int RunSequence(Run& run);

}  // namespace dl

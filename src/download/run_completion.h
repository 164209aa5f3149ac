// The end of a run: the command summary, the closing commands, and the unlearn decision with the
// library's reboot when it is needed.
#pragma once

#include "download/run.h"

namespace dl {

// Ends the run (through the exit routine) and returns the exit code.
int CompleteRun(Run& run);

}  // namespace dl

// The unlearn command as the run sends it, at the start or at the end.
#pragma once

#include "download/run.h"

namespace dl {

// Sends the unlearn command and records it as done. A library that does not confirm it lets the
// run go on, but the run then ends with exit code 2, and the log (when enabled) says so.
void UnlearnLibrary(Run& run, const ComLine& line);

}  // namespace dl

// The first stage of the work: the library's serial number, the attach and the check that this
// is the kind of library the program is for.
#pragma once

#include "download/run.h"
#include "download/step.h"

namespace dl {

// Opens the run's port and talks to the library. kGoOn, or kEndFailure after its message (the
// caller ends the run with exit code 1).
[[nodiscard]] Step ContactLibrary(Run& run);

}  // namespace dl

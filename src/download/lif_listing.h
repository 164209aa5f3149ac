// The LIF's listing (L): its table of contents instead of any download. It needs no library: it
// opens no port and keeps no trace.
#pragma once

#include "download/run.h"
#include "download/step.h"

namespace dl {

// Prints the table of contents of the LIF that the first request using it names (boot requests
// first), under the heading of that request's pass: kEndSuccess. kEndFailure when the LIF cannot
// be read, when no request uses it (after saying so), or when the program was asked to stop.
[[nodiscard]] Step ListLif(Run& run);

}  // namespace dl

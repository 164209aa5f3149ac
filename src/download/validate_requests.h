// The checks that the request lists pass after the last option, before the library is touched.
#pragma once

#include "download/run.h"

namespace dl {

// Completes the lists with the defaults when a LIF file alone was named, then checks them in a
// fixed order. 0, or 1 after the failing check's message(s); the caller then ends the run.
int ValidateRequests(Run& run);

}  // namespace dl

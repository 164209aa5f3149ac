// The checks that the request lists pass after the last option, before the library is touched.
#pragma once

#include "download/run.h"
#include "download/step.h"

namespace dl {

// Completes the lists with the defaults when a LIF file alone was named, then checks them in a
// fixed order. kGoOn, or kEndFailure after the failing check's message(s).
[[nodiscard]] Step ValidateRequests(Run& run);

}  // namespace dl

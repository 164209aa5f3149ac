#include "app/run_sequence.h"

#include "app/validate_requests.h"

namespace dl {

int RunSequence(Run& run) {
  if (ValidateRequests(run) != 0) return EndRun(run, 1);
  // The library work (port, attach, passes, summary, unlearn decision) follows here.
  return EndRun(run, 0);
}

}  // namespace dl

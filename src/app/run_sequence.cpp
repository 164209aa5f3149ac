#include "app/run_sequence.h"

#include "app/validate_requests.h"
#include "serial/com_port.h"

namespace dl {

int RunSequence(Run& run) {
  if (ValidateRequests(run) != 0) return EndRun(run, 1);

  const ComLine line{run.platform.clock, run.console, run.com};
  if (OpenComPort(line, run.platform, run.options.comPort) != 0) return EndRun(run, 1);
  // The library work (serial number, attach, passes, summary, unlearn decision) follows here.
  CloseComPort(line);
  return EndRun(run, 0);
}

}  // namespace dl

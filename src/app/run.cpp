/*
 * Empties a run's request lists, and ends a run by giving its log, port and pause settings to the
 * exit routine.
 */
#include "app/run.h"

#include "console/exit_cleanup.h"

namespace dl {

void ResetRequestLists(Run& run) {
  ResetRequestList(run.application);
  ResetRequestList(run.boot);
  ResetRequestList(run.identity);
  run.options.lifFileName.clear();
}

int EndRun(Run& run, int exitCode) {
  ExitCleanup(run.console, {run.options.logEnabled, run.options.log, run.com,
                            run.options.pauseAtExit, run.options.osPlatform});
  return exitCode;
}

}  // namespace dl

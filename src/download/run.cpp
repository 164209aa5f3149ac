/*
 * Empties a run's request lists, and ends a run: a pending stop signal replaces the exit code,
 * then the trace and the exit cleanup close everything down.
 */
#include "download/run.h"

#include "console/exit_cleanup.h"
#include "download/interrupted_run.h"
#include "download/run_trace.h"

namespace dl {

void ResetRequestLists(Run& run) {
  ResetRequestList(run.application);
  ResetRequestList(run.boot);
  ResetRequestList(run.identity);
  run.settings.lifFileName.clear();
}

int EndRun(Run& run, int exitCode) {
  if (const int signal = run.platform.clock.StopSignal(); signal != 0) {
    exitCode = ReportInterruption(run, signal);
    run.state.pauseAtExit = false;  // the operator asked the program to end
  }
  // The trace closes the port itself first, so the port's close is recorded before ExitCleanup
  // runs.
  TraceRunEnd(run, exitCode);
  ExitCleanup(run.console, {run.state.logEnabled, run.state.log, run.com, run.state.pauseAtExit,
                            run.state.osPlatform});
  return exitCode;
}

}  // namespace dl

/*
 * Drives the run's wire trace. StartRunTrace opens it from DOWNLOAD_TRACE before the port opens,
 * board begin and end events bracket each download, and TraceRunEnd closes the port and ends the
 * trace with the exit code. Each writer does nothing while no trace was started.
 */
#include "download/run_trace.h"

#include <string>

#include "console/system_error.h"
#include "console/visible_text.h"

namespace dl {

bool StartRunTrace(Run& run) {
  const std::optional<std::string> name = run.platform.system.EnvironmentVariable(kTraceVariable);
  if (!name) return true;
  // A variable that is set but empty is refused rather than read as unset, so the run stops before
  // the port is opened.
  if (name->empty()) {
    run.console.Printf(
        "Error: %s is set but empty; set it to the name of the trace file, or unset it to run "
        "without a trace.\n",
        kTraceVariable);
    return false;
  }
  std::uint32_t error = 0;
  if (!run.traced.Start(*name, "download", error)) {
    run.console.Printf("Error: Cannot create the trace file (%s) that %s names.\n",
                       VisibleText(*name).c_str(), kTraceVariable);
    PrintSystemError(run.console, run.platform.system, error);
    run.console.Printf(
        "Error: The trace needs a regular file that can be created or replaced: name another one "
        "in %s, or unset it to run without a trace.\n",
        kTraceVariable);
    return false;
  }
  return true;
}

void TraceBoardBegin(Run& run, std::string_view board, std::string_view command) {
  if (WireTrace* trace = run.traced.Trace()) {
    trace->Event("board-begin", "board=" + std::string(board) + " command=" + TraceText(command));
  }
}

void TraceBoardEnd(Run& run, std::string_view board, std::string_view result) {
  WireTrace* trace = run.traced.Trace();
  if (trace == nullptr) return;
  trace->Event("board-end", "board=" + std::string(board) + " result=" + std::string(result));
  trace->Flush();
}

void TraceRunEnd(Run& run, int exitCode) {
  WireTrace* trace = run.traced.Trace();
  if (trace == nullptr) return;
  // The port closes while the trace is still live, so its close is recorded before the trace ends.
  CloseComPort(run.Line());
  trace->CheckStop();
  run.traced.End(exitCode);
}

}  // namespace dl

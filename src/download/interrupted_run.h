// The end of a run that was asked to stop (SIGINT, SIGTERM, SIGHUP; on Windows Ctrl-C, Ctrl-Break,
// a closed console window, logoff or shutdown). The run has unwound through its failure paths
// without sending anything more to the library; this says which board was being written and what
// the operator does next.
#pragma once

#include "download/run.h"

namespace dl {

// Prints the account on the console and writes it to the log when the log is enabled. Returns the
// exit code: 128 plus the signal's number (130 for Ctrl-C).
int ReportInterruption(Run& run, int signal);

}  // namespace dl

// The wire trace of a run, for field support: the environment variable DOWNLOAD_TRACE names the
// file (the one setting download takes from its environment; its command line stays as it is).
// Unset, no trace is kept and nothing is created.
#pragma once

#include <string_view>

#include "download/run.h"

namespace dl {

inline constexpr const char* kTraceVariable = "DOWNLOAD_TRACE";

// Creates the file DOWNLOAD_TRACE names and starts the run's trace in it; true at once when the
// variable is not set. False after saying why the file cannot be used (set but empty, a symbolic
// link or anything else the file system refuses): the caller ends the run with exit code 1 before
// it opens the port. A name that reaches a file the run reads, or the log file, was refused
// before (CheckFileClashes).
bool StartRunTrace(Run& run);

// A board's download begins (`command` is its COMMAND line) and ends with `result`, a word: the
// end writes the trace out.
void TraceBoardBegin(Run& run, std::string_view board, std::string_view command);
void TraceBoardEnd(Run& run, std::string_view board, std::string_view result);

// The run ends with `exitCode`: the port is closed first (its close is recorded), then the exit
// code, and the trace is written out.
void TraceRunEnd(Run& run, int exitCode);

}  // namespace dl

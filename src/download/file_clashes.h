// The files a run writes (the wire trace, the log file) and the files it reads (the LIF, each own
// image) are compared by what the system says they are, never by the names as typed: another
// spelling of a path, a link or `..` must not let a run empty a file it was asked to read.
#pragma once

#include "download/run.h"

namespace dl {

// Once the whole command line is read, before any file is created or emptied and before the port
// is opened: false after a message that names both files when the trace or the log file would be
// a file the run reads, or the trace would be the log file. The caller ends the run with exit code
// 1; every file keeps every byte.
bool CheckFileClashes(Run& run);

}  // namespace dl

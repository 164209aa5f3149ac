// The boot and application passes of a run: for each request, its file read afresh, its COMMAND
// line, the download of each board it names, and the outcome entered in the summary or the log.
#pragma once

#include "download/run.h"
#include "download/step.h"

namespace dl {

// kGoOn when the pass has gone through its list (a request whose file cannot be read fails on its
// own, after its message); kEndFailure when the program was asked to stop, or the LIF to be listed
// could not be read; kEndSuccess when the run was asked for the LIF's listing and printed it.
[[nodiscard]] Step RunBootPass(Run& run);
[[nodiscard]] Step RunApplicationPass(Run& run);

}  // namespace dl

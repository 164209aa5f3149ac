// The boot and application passes of a run: for each request, its file read afresh, its COMMAND
// line, the download of each board it names, and the outcome entered in the summary or the log.
#pragma once

#include "download/run.h"
#include "download/step.h"

namespace dl {

enum class PassKind { kBoot, kApplication };

// The heading each pass prints before its first board.
void PrintPassHeading(Console& console, PassKind kind);

// kGoOn when the pass has gone through its list (a request whose file cannot be read fails on its
// own, after its message); kEndFailure when the program was asked to stop.
[[nodiscard]] Step RunBootPass(Run& run);
[[nodiscard]] Step RunApplicationPass(Run& run);

}  // namespace dl

// Getting the library to answer at all: the main board's monitor, or, when it keeps quiet, a
// restarted library.
#pragma once

#include "serial/com_port.h"

namespace dl {

// Disconnects whatever the line was routed to and connects the main board, never restarting the
// library. Leaves the port's read time-out at 60000 ms. True when the main board greeted.
bool ConnectMainBoard(const ComLine& line);

// Restarts the library, telling the operator what to do if it stays quiet, and waits for its
// greeting. True when it came.
bool RebootLibrary(const ComLine& line);

enum class AttachResult { kAttached, kFailed };

// ConnectMainBoard, and when the main board keeps quiet, RebootLibrary. kFailed after printing
// what the operator should do.
[[nodiscard]] AttachResult AttachLibrary(const ComLine& line);

}  // namespace dl

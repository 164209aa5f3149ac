// Getting the library to answer at all: the main board's monitor, or, when it keeps quiet, a
// restarted library.
#pragma once

#include "serial/com_port.h"

namespace dl {

// Disconnects whatever the line was routed to and connects the main board; when that fails,
// restarts the library and waits for its greeting. Leaves the port's read time-out at 60000 ms.
bool TryAttachLibrary(const ComLine& line);

// 0 when the library answers; 1 after printing what the operator should do.
int AttachLibrary(const ComLine& line);

}  // namespace dl

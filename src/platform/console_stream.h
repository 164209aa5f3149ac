// Which of the process's standard streams a host terminal writes, on either system.
#pragma once

namespace dl::platform {

// The console on standard output, or, for a program's progress and error lines beside a document it
// writes there, on standard error.
enum class ConsoleStream { kOutput, kError };

}  // namespace dl::platform

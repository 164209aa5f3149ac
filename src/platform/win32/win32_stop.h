// Requests to stop on Windows: Ctrl-C, Ctrl-Break, closing the console window, logoff and shutdown
// reach the handler given to SetConsoleCtrlHandler, on a thread of their own. The handler only
// records the request, wakes a sleep and ends the serial read the program's thread waits in; this
// record is the program's one process-wide fact, and everything that waits looks at it.
#pragma once

#include <windows.h>

namespace dl::platform {

// Installs the handler for as long as it lives; the record starts empty with each installation.
class Win32StopEvents {
 public:
  Win32StopEvents();
  ~Win32StopEvents();
  Win32StopEvents(const Win32StopEvents&) = delete;
  Win32StopEvents& operator=(const Win32StopEvents&) = delete;
};

// 0, or the number (kStop...) of the first request to stop. Called on the program's thread: a
// non-zero answer tells the handler that the thread has seen the request.
int Win32StopSignal();
// How many requests to stop have come (a second one cuts the ending short).
int Win32StopRequests();
// An event that is set with the first request to stop and stays set, for a sleep to wait on; null
// while no handler is installed.
HANDLE Win32StopEvent();

// Marks the program's thread as waiting in a serial read for as long as it lives: the handler ends
// such a read (a first request lets a write finish, so that no write is cut short).
class Win32ReadWait {
 public:
  Win32ReadWait();
  ~Win32ReadWait();
  Win32ReadWait(const Win32ReadWait&) = delete;
  Win32ReadWait& operator=(const Win32ReadWait&) = delete;
};

}  // namespace dl::platform

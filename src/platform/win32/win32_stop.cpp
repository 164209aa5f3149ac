#include "platform/win32/win32_stop.h"

#include <atomic>

#include "platform/platform.h"

namespace dl::platform {

namespace {

// How long the handler keeps ending the program's serial reads until the thread has seen the
// request: a read it ends just before the thread begins another is followed by the next try.
constexpr ULONGLONG kCancelForMs = 2000;
constexpr DWORD kCancelEveryMs = 10;
// The system ends the process once the handler of a closed window, a logoff or a shutdown returns
// (and at the latest after about 5 s): until then the program's thread puts the port back and
// closes the log file.
constexpr DWORD kCloseGraceMs = 4500;

std::atomic<int> g_stopSignal{0};
std::atomic<int> g_stopRequests{0};
std::atomic<bool> g_seen{false};
std::atomic<bool> g_reading{false};
std::atomic<HANDLE> g_wake{nullptr};
std::atomic<HANDLE> g_programThread{nullptr};

int SignalFor(DWORD type) {
  switch (type) {
    case CTRL_C_EVENT:
      return kStopInterrupt;
    case CTRL_BREAK_EVENT:
      return kStopBreak;
    case CTRL_CLOSE_EVENT:
      return kStopHangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return kStopTerminate;
    default:
      return 0;
  }
}

BOOL WINAPI OnConsoleEvent(DWORD type) {
  const int signal = SignalFor(type);
  if (signal == 0) return FALSE;
  int none = 0;
  g_stopSignal.compare_exchange_strong(none, signal);
  const int requests = ++g_stopRequests;
  if (const HANDLE wake = g_wake; wake != nullptr) SetEvent(wake);

  if (const HANDLE thread = g_programThread; thread != nullptr) {
    if (requests >= 2) {
      // The operator insists: whatever the thread waits in (a write too) ends now.
      CancelSynchronousIo(thread);
    } else {
      const ULONGLONG until = GetTickCount64() + kCancelForMs;
      while (!g_seen && GetTickCount64() < until) {
        if (g_reading) CancelSynchronousIo(thread);
        Sleep(kCancelEveryMs);
      }
    }
  }
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT)
    Sleep(kCloseGraceMs);  // the program ends itself meanwhile, and this thread with it
  return TRUE;
}

}  // namespace

Win32StopEvents::Win32StopEvents() {
  g_stopSignal = 0;
  g_stopRequests = 0;
  g_seen = false;
  g_reading = false;
  g_wake = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread, 0,
                      FALSE, DUPLICATE_SAME_ACCESS))
    g_programThread = thread;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

Win32StopEvents::~Win32StopEvents() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (const HANDLE thread = g_programThread.exchange(nullptr); thread != nullptr)
    CloseHandle(thread);
  if (const HANDLE wake = g_wake.exchange(nullptr); wake != nullptr) CloseHandle(wake);
}

int Win32StopSignal() {
  const int signal = g_stopSignal;
  if (signal != 0) g_seen = true;
  return signal;
}

int Win32StopRequests() {
  return g_stopRequests;
}

HANDLE Win32StopEvent() {
  return g_wake;
}

Win32ReadWait::Win32ReadWait() {
  g_reading = true;
}

Win32ReadWait::~Win32ReadWait() {
  g_reading = false;
}

}  // namespace dl::platform

#include "console/exit_cleanup.h"

#include "console/platform_check.h"

namespace dl {

void ExitCleanup(Console& console, const ExitResources& resources) {
  if (resources.logEnabled) resources.log.reset();
  resources.com.reset();

  if (!resources.pauseAtExit) return;
  // Win32s and Windows 95/98 never pause; every other value does.
  if (resources.osPlatform == OS_PLATFORM_WIN32S || resources.osPlatform == OS_PLATFORM_WINDOWS_9X)
    return;

  // Keys pressed during the run must not answer the question before it is asked.
  platform::Terminal& terminal = console.terminal();
  terminal.DiscardTypeAhead();
  console.Printf("Press Enter/Return Key to Exit Program\n");
  console.Flush();
  terminal.ReadChar();  // Enter, or the end of input
}

}  // namespace dl

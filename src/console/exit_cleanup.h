// The exit routine that every orderly end of a run goes through: it closes the log file and the
// serial port and, when asked, waits for the Enter key so that a console window stays readable.
#pragma once

#include <cstdint>
#include <memory>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

// What the exit routine closes and what decides the pause; the handles are reset.
struct ExitResources {
  bool logEnabled;
  std::unique_ptr<platform::WritableFile>& log;
  std::unique_ptr<platform::SerialPort>& com;
  bool pauseAtExit;
  std::int32_t osPlatform;
};

void ExitCleanup(Console& console, const ExitResources& resources);

}  // namespace dl

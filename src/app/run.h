// The run record: everything one run of the program holds, owned by the entry function and passed
// down by reference. A test can make as many runs in one process as it likes.
#pragma once

#include <memory>

#include "app/request_lists.h"
#include "app/run_options.h"
#include "console/console.h"
#include "platform/platform.h"

namespace dl {

struct Run {
  explicit Run(platform::Platform& host) : platform(host), console(host.terminal) {}

  platform::Platform& platform;
  Console console;
  RunOptions options;
  BoardTargetList application;
  BoardTargetList boot;
  BoardTargetList identity;
  // The run's one serial port while it is open; the exit routine closes it.
  std::unique_ptr<platform::SerialPort> com;
  // The run sequence's own values (unlearn state, library personality, summary) join here.
};

// Empties the three lists and forgets the LIF file name.
void ResetRequestLists(Run& run);

// Runs the exit routine (log file and port closed, the pause when it is asked for) and returns
// `exitCode`, for `return EndRun(run, 1);` at every orderly end.
int EndRun(Run& run, int exitCode);

}  // namespace dl

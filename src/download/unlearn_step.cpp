#include "download/unlearn_step.h"

#include "console/log_file.h"
#include "monitor/library_commands.h"

namespace dl {

void UnlearnLibrary(Run& run, const ComLine& line) {
  const UnlearnAnswer answer = Unlearn(line);
  run.unlearnState = UnlearnState::UNLEARN_DONE;
  if (answer == UnlearnAnswer::kConfirmed) return;
  // Nobody knows whether the library forgot what it learned: not a command that held.
  ++run.failedCommands;
  if (run.state.logEnabled && run.state.log)
    WriteLogLine(*run.state.log, "Unlearn command was not confirmed by the library.");
}

}  // namespace dl

/*
 * Finishes a run that reached its end. It prints and logs the command summary and sends the
 * closing commands. If the library's unlearn state is still unknown, it waits and asks the library
 * again. SettleUnlearn then decides whether an unlearn is required; if so, the library is
 * unlearned, rebooted by attaching again, and sent the closing commands once more. Every path
 * closes the port and returns through EndRun.
 */
#include "download/run_completion.h"

#include "console/log_file.h"
#include "console/visible_text.h"
#include "download/unlearn_step.h"
#include "monitor/library_attach.h"
#include "monitor/library_commands.h"

namespace dl {

namespace {

constexpr std::string_view kSummaryHeading =
    "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";

// The library gets a few seconds after the closing commands before it is asked again.
constexpr std::uint32_t kSettleMs = 5000;

void PrintSummary(Run& run) {
  run.console.Print(kSummaryHeading);
  run.console.Print(run.summary);
  run.console.Print("\r\n");
  if (run.state.logEnabled && run.state.log) {
    WriteLogLine(*run.state.log, kSummaryHeading);
    WriteLogLine(*run.state.log, run.summary);
  }
}

// SS0 is always sent; the Run command is sent only while the A option has not cleared runCommand.
void SendClosingCommands(Run& run, const ComLine& line) {
  SendSS0(line);
  if (!run.settings.runCommand) return;
  run.console.Printf("Issuing Run command.\n");
  SendRun(line);
}

// Exit code 2 when any command failed, an unconfirmed unlearn included.
int Finish(Run& run) {
  CloseComPort(run.Line());
  return EndRun(run, run.failedCommands == 0 ? EXIT_RUN_COMPLETE : EXIT_COMMANDS_FAILED);
}

}  // namespace

int CompleteRun(Run& run) {
  using enum UnlearnState;
  const ComLine line = run.Line();
  PrintSummary(run);
  SendClosingCommands(run, line);

  // A library that was not in Run mode at the start should be by now.
  if (run.unlearnState == UNLEARN_UNKNOWN) {
    run.platform.clock.SleepMs(kSettleMs);
    // A library that gives no serial number ends the run with code 1, after the port is closed.
    if (GetLibraryInfo(line, run.serialNumber, run.personalityPrefix, run.unlearnState) ==
        LibraryInfo::kNoSerial) {
      run.console.Printf("Could not obtain serial number from Library.\n");
      run.unlearnState = UNLEARN_BAD_SERIAL;
      CloseComPort(line);
      return EndRun(run, EXIT_RUN_STOPPED);
    }
    run.console.Printf("Received Library Serial Number=%s\n",
                       VisibleText(run.serialNumber).c_str());
  }
  run.unlearnState = SettleUnlearn(run.unlearnState, run.libraryPersonality);
  if (run.unlearnState != UNLEARN_REQUIRED) return Finish(run);

  run.platform.clock.SleepMs(kSettleMs);
  UnlearnLibrary(run, line);
  run.console.Printf("The unlearn command takes affect after rebooting the library.\n");
  run.console.Printf("The library will be rebooted now ...\n");
  if (AttachLibrary(line) != AttachResult::kAttached) {
    run.console.Printf("Could not reboot the library.\n");
    CloseComPort(line);
    return EndRun(run, EXIT_RUN_STOPPED);
  }
  SendClosingCommands(run, line);
  return Finish(run);
}

}  // namespace dl

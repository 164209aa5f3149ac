/*
 * Runs one invocation of the program: it builds the Run over the platform, empties the request
 * lists, prints the banner, tries for real-time priority and checks the OS platform before any
 * option is read. The Step that the option loop returns decides whether the run ends there, and
 * with which exit code, or goes on to RunSequence.
 */
#include "download/download_main.h"

#include "console/banner.h"
#include "console/platform_check.h"
#include "download/dispatcher.h"
#include "download/run.h"
#include "download/run_sequence.h"

namespace dl {

namespace {

// A refused raise only prints the priority class still in force; the run goes on at that priority.
void RaisePriority(Run& run) {
  const platform::PriorityResult result = run.platform.system.RaisePriorityToRealTime();
  if (!result.raised) {
    run.console.Printf("Cannot set priority class: 0x%08lx\n",
                       static_cast<unsigned long>(result.classInForce));
  }
}

}  // namespace

int DownloadMain(platform::Platform& platform, std::span<const std::string> args,
                 const OptionStrings& strings) {
  Run run(platform);
  ResetRequestLists(run);
  PrintBanner(run.console);
  RaisePriority(run);
  CheckOsPlatform(run.console, platform.system, run.state.osPlatform);

  switch (ReadOptions(run, args, strings)) {
    case Step::kGoOn:
      break;
    case Step::kEndSuccess:
      return EndRun(run, EXIT_RUN_COMPLETE);
    case Step::kEndFailure:
      return EndRun(run, EXIT_RUN_STOPPED);
    // This path returns at once, without EndRun.
    case Step::kEndWithoutCleanup:
      return EXIT_RUN_STOPPED;
  }
  // The pause at exit was on while the options were read; only E keeps it.
  if (!run.settings.freezeRequested) run.state.pauseAtExit = false;
  return RunSequence(run);
}

}  // namespace dl

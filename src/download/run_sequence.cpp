#include "download/run_sequence.h"

#include "download/board_downloads.h"
#include "download/file_clashes.h"
#include "download/identity_pass.h"
#include "download/library_contact.h"
#include "download/lif_listing.h"
#include "download/request_files.h"
#include "download/run_completion.h"
#include "download/run_trace.h"
#include "download/setting_options.h"
#include "download/validate_requests.h"

namespace dl {

namespace {

// How a stage that may end the run ends it.
int EndAfter(Run& run, Step step) {
  return EndRun(run, step == Step::kEndSuccess ? EXIT_RUN_COMPLETE : EXIT_RUN_STOPPED);
}

}  // namespace

int RunSequence(Run& run) {
  // Every file the command line names is known now: neither the trace nor the log may be one the
  // run reads. Only then is a log file that was there already emptied.
  if (!CheckFileClashes(run)) return EndRun(run, EXIT_RUN_STOPPED);
  if (const Step step = CreatePendingLogFile(run); step != Step::kGoOn) return EndAfter(run, step);
  if (ValidateRequests(run) != Step::kGoOn) return EndRun(run, EXIT_RUN_STOPPED);

  // The listing needs no library.
  if (run.settings.listingRequested) return EndAfter(run, ListLif(run));
  // Every file is looked at before the port is opened: one that is missing or unusable ends the
  // run before the library is attached and halted.
  if (!CheckRequestFiles(run)) return EndRun(run, EXIT_RUN_STOPPED);
  // So is the trace file, when one is asked for.
  if (!StartRunTrace(run)) return EndRun(run, EXIT_RUN_STOPPED);
  if (const Step step = ContactLibrary(run); step != Step::kGoOn) return EndAfter(run, step);
  RunIdentityPass(run);
  if (const Step step = RunBootPass(run); step != Step::kGoOn) return EndAfter(run, step);
  if (const Step step = RunApplicationPass(run); step != Step::kGoOn) return EndAfter(run, step);
  // Asked to stop: no summary and no closing commands; the end of the run says why.
  if (run.StopRequested()) return EndRun(run, EXIT_RUN_STOPPED);
  return CompleteRun(run);
}

}  // namespace dl

/*
 * Finds the first request with no own image, searching the boot list before the application list.
 * It prints the table of contents of the settings' LIF under that pass's heading.
 */
#include "download/lif_listing.h"

#include <vector>

#include "download/board_downloads.h"
#include "download/request_files.h"
#include "lif/lif_contents.h"

namespace dl {

Step ListLif(Run& run) {
  for (const PassKind kind : {PassKind::kBoot, PassKind::kApplication}) {
    const BoardTargetList& list = kind == PassKind::kBoot ? run.boot : run.application;
    if (list.count == 0) continue;
    PrintPassHeading(run.console, kind);
    for (std::uint32_t i = 0; i < list.count; ++i) {
      if (run.StopRequested()) return Step::kEndFailure;
      // A request with its own image has no LIF to list.
      if (!list.entries[i].ownFile.empty()) continue;
      std::vector<std::uint8_t> contents;
      if (!ReadRequestFile(run, run.settings.lifFileName, false, contents))
        return Step::kEndFailure;
      PrintLifContents(run.console, contents);
      // Only one listing is printed, however many requests use the LIF.
      return Step::kEndSuccess;
    }
  }
  run.console.Printf("Error: No request uses a LIF file, so there is nothing to list.\n");
  return Step::kEndFailure;
}

}  // namespace dl

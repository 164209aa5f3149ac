// How long the download with only the LIF named would take with the library the survey read: the
// images of the boards it would write, sent in blocks at 38400 bit/s with every request and
// answer around them, the monitor commands each board gets, and the waits the download makes
// whatever the line does. The bench (bench/estimate_bench) sets it against a paced download.
#pragma once

#include "survey/survey_facts.h"

namespace dl {

// The block size the estimate takes: boards ask for their image a kilobyte at a time (a board
// that asks for other sizes changes only the share of the requests and answers).
inline constexpr std::uint32_t kEstimateBlockBytes = 1024;

// From the boards' verdicts (CompareWithLif) alone: update and downgrade are written; current
// boards are asked and skipped; absent boards cost their connect (a minute where the slot stays
// silent); boards whose version could not be read are counted as asked and not written.
DownloadEstimate EstimateDownload(const Survey& survey);

}  // namespace dl

// What a download of a LIF file would make of the library the survey read, decided by the
// download's own checks: the download with only the LIF named (download /F FILE), which gives
// every board its built-in identity and asks each board first whether it needs the image. Whether
// the LIF fits this library at all, and for each board whether its application version already
// equals the LIF's revision text (the verification that skips a board), differs from it (an
// update, or a downgrade when the LIF's revision is the older), has no image in the LIF, or would
// be refused. Beside each verdict: whether a run that names the board without a new identity for
// it would refuse it for the LIF's identity record. Nothing here touches the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "survey/survey_facts.h"

namespace dl {

// Fills survey.lif and, when the LIF fits, every board's lif verdict and the download's estimate.
// Needs the library's identity; a survey without one gets the LIF's name and nothing more.
void CompareWithLif(Survey& survey, const std::string& fileName,
                    std::span<const std::uint8_t> file);

// "current", "update", "downgrade", "not-in-lif", "refused", "unknown", "absent": the document's
// words.
const char* LifVerdictName(LifVerdict verdict);

}  // namespace dl

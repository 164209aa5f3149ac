// What a download of a LIF file would make of the library the survey read, decided by the
// download's own checks: whether the LIF fits this library at all, and for each board whether its
// application version already equals the LIF's revision text (the verification that skips a
// board), differs from it, or has no image in the LIF. Nothing here touches the line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "survey/survey_facts.h"

namespace dl {

// Fills survey.lif and, when the LIF fits, every board's lif verdict. Needs the library's
// identity; a survey without one gets the LIF's name and nothing more.
void CompareWithLif(Survey& survey, const std::string& fileName,
                    std::span<const std::uint8_t> file);

// "current", "update", "not-in-lif", "refused", "unknown", "absent": the document's words.
const char* LifVerdictName(LifVerdict verdict);

}  // namespace dl

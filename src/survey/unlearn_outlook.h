// What a download would decide about the unlearn command for this library, and why, from what the
// survey read: the serial number and personality prefix, settled by the library's identity where
// they leave it open. The survey itself never sends the command.
#pragma once

#include <string>

#include "survey/survey_facts.h"

namespace dl {

enum class UnlearnDecision { kRequired, kNotRequired, kUnknown };

struct UnlearnOutlook {
  UnlearnDecision decision = UnlearnDecision::kUnknown;
  std::string reason;
};

UnlearnOutlook DescribeUnlearn(const LibraryFacts& library);

// "required", "not-required", "unknown": the document's words.
const char* UnlearnDecisionName(UnlearnDecision decision);

}  // namespace dl

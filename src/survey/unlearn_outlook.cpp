#include "survey/unlearn_outlook.h"

#include "console/console.h"

namespace dl {

namespace {

UnlearnOutlook Outlook(UnlearnDecision decision, std::string reason) {
  return {decision, std::move(reason)};
}

}  // namespace

UnlearnOutlook DescribeUnlearn(const LibraryFacts& library) {
  const long threshold = kUnlearnSerialThreshold;
  switch (library.unlearnRead) {
    case UNLEARN_REQUIRED:
      return Outlook(UnlearnDecision::kRequired,
                     Format("the serial number ends in a number up to %ld and the personality "
                            "prefix is 10; a download sends it before it attaches",
                            threshold));
    case UNLEARN_UNDECIDED: {
      if (!library.identity) {
        return Outlook(UnlearnDecision::kUnknown,
                       "the library's identity decides, and it could not be read");
      }
      const bool required = SettleUnlearn(UNLEARN_UNDECIDED, *library.identity) == UNLEARN_REQUIRED;
      return Outlook(
          required ? UnlearnDecision::kRequired : UnlearnDecision::kNotRequired,
          Format("the serial number ends in a number up to %ld and the library's identity is "
                 "%s0x%04X",
                 threshold, required ? "" : "not ", static_cast<unsigned>(kUnlearnIdentity)));
    }
    case UNLEARN_NOT_REQUIRED:
      if (!library.prefix.empty() && library.prefix != "10" && library.prefix != "B0") {
        return Outlook(UnlearnDecision::kNotRequired,
                       "the personality prefix is neither 10 nor B0");
      }
      return Outlook(UnlearnDecision::kNotRequired,
                     Format("the serial number ends in a number above %ld", threshold));
    case UNLEARN_BAD_SERIAL:
      return Outlook(UnlearnDecision::kNotRequired,
                     "the serial number is shorter than 5 characters");
    default:
      break;
  }
  if (library.serialNumber.empty()) {
    return Outlook(UnlearnDecision::kUnknown,
                   "no serial number came; a download asks again after its downloads");
  }
  return Outlook(UnlearnDecision::kNotRequired,
                 "the last five characters of the serial number give no number");
}

const char* UnlearnDecisionName(UnlearnDecision decision) {
  switch (decision) {
    case UnlearnDecision::kRequired:
      return "required";
    case UnlearnDecision::kNotRequired:
      return "not-required";
    case UnlearnDecision::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace dl

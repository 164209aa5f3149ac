#include "survey/unlearn_outlook.h"

#include "console/console.h"

namespace dl {

namespace {

// Why the decision stands where it does, in words: the reason the serial number and prefix gave,
// and where they left it open, what the library's identity made of it.
std::string ReasonInWords(const LibraryFacts& library, bool required) {
  const long threshold = kUnlearnSerialThreshold;
  switch (library.unlearnReason) {
    case UnlearnReason::kNoSerialNumber:
      return "no serial number came; a download asks again after its downloads";
    case UnlearnReason::kNoNumberInSerial:
      return "the last five characters of the serial number give no number";
    case UnlearnReason::kShortSerialNumber:
      return "the serial number is shorter than 5 characters";
    case UnlearnReason::kSerialAboveThreshold:
      return Format("the serial number ends in a number above %ld", threshold);
    case UnlearnReason::kSerialUpToThreshold:
      if (!library.identity) return "the library's identity decides, and it could not be read";
      return Format(
          "the serial number ends in a number up to %ld and the library's identity is %s0x%04X",
          threshold, required ? "" : "not ", static_cast<unsigned>(kUnlearnIdentity));
    case UnlearnReason::kPrefix10:
      return Format(
          "the serial number ends in a number up to %ld and the personality prefix is "
          "10; a download sends it before it attaches",
          threshold);
    case UnlearnReason::kOtherPrefix:
      return "the personality prefix is neither 10 nor B0";
  }
  return {};
}

}  // namespace

UnlearnOutlook DescribeUnlearn(const LibraryFacts& library) {
  // A download settles what is still open by the library's identity, and asks again for a serial
  // number that did not come.
  const UnlearnState state = library.unlearnRead;
  const bool open = (state == UnlearnState::UNLEARN_UNDECIDED && !library.identity) ||
                    (state == UnlearnState::UNLEARN_UNKNOWN && library.serialNumber.empty());
  const bool required =
      SettleUnlearn(state, library.identity.value_or(0)) == UnlearnState::UNLEARN_REQUIRED;
  const UnlearnDecision decision = open       ? UnlearnDecision::kUnknown
                                   : required ? UnlearnDecision::kRequired
                                              : UnlearnDecision::kNotRequired;
  return {decision, ReasonInWords(library, required)};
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

// libinfo's command line: conventional long options, each checked as it is read, with a message
// that names the option and the value when one is wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "survey/survey_facts.h"

namespace dl {

struct SurveyOptions {
  std::optional<std::uint8_t> comPort = 1;  // COM<n>, numbered as download numbers them...
  std::string device;                       // ... or, with --device, the device itself
  std::string lifFile;                      // empty: no comparison
  bool json = false;
  std::vector<BoardSlot> boards;  // in the library's order: M, D, P, S1 to S6
  bool reboot = false;
  bool runCommand = true;
  std::string traceFile;  // empty: no wire trace
};

enum class OptionsOutcome {
  kSurvey,  // go on with `options`
  kHelp,    // --help, -h or /?: show the usage text
  kPorts,   // --ports: list the serial ports
  kRefused  // `error` says why
};

// Reads args[1..] (args[0] is the program's own name). An option's value follows it as the next
// word or after '=' (--com 3, --com=3). Each option is given once; --com and --device name the
// port one way or the other, not both; --ports goes alone.
[[nodiscard]] OptionsOutcome ReadSurveyOptions(std::span<const std::string> args,
                                               SurveyOptions& options, std::string& error);

// Reads a --boards list ("M,D,S1"): letters in either case, S alone for every drive sled. The
// boards come back once each, in the library's order. False after setting `error`.
bool ReadBoardList(std::string_view list, std::vector<BoardSlot>& boards, std::string& error);

// Main, display, picker and drive sleds 1 to 6.
std::vector<BoardSlot> AllBoards();

std::string SurveyUsage();

}  // namespace dl

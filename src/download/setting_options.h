// The handlers of the options that set the run's settings: C, F, G, O, E, A, the usage request and
// the disabled L and X. Each takes the option letter as typed and its argument, or none.
#pragma once

#include <optional>
#include <string_view>

#include "download/option_strings.h"
#include "download/run.h"
#include "download/step.h"

namespace dl {

using OptionArgument = std::optional<std::string_view>;

[[nodiscard]] Step HandleUsageOption(Run& run, std::string_view documentedOptions);
[[nodiscard]] Step HandleRunCommandOption(Run& run);
[[nodiscard]] Step HandleComPortOption(Run& run, char letter, OptionArgument argument);
[[nodiscard]] Step HandleFreezeOption(Run& run);
[[nodiscard]] Step HandleLifFileOption(Run& run, char letter, OptionArgument argument);
[[nodiscard]] Step HandleBlockSizeOption(Run& run, OptionArgument argument);
// O: the log file. A new one is created at once (an empty file); one that is there already is left
// as it is until CreatePendingLogFile, once the command line is read.
[[nodiscard]] Step HandleLogFileOption(Run& run);
// Empties the log file that was there when O was read, once no file of the run is that file
// (CheckFileClashes): kGoOn, or kEndFailure when something else than a regular file stands there
// (the pause at exit is then on, as for the option's own errors).
[[nodiscard]] Step CreatePendingLogFile(Run& run);
[[nodiscard]] Step HandleListingOption(Run& run);
[[nodiscard]] Step HandlePersonalityCheckOption(Run& run);

// The ports the C option can name: COM1 to COM255.
inline constexpr unsigned kLowestComPort = 1;
inline constexpr unsigned kHighestComPort = 255;

// The argument of C as a port number: decimal digits, blanks allowed around them and a '+' in
// front ("/C 3", "/C3", "/C+3"), the value within kLowestComPort..kHighestComPort. Nothing for
// any other text: a value out of range ("257", "-1", "0") or anything but blanks after the digits
// ("1O", "3x", "COM3") could only name another port than the operator meant.
std::optional<std::uint8_t> ReadPortNumber(std::string_view text);

}  // namespace dl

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

Step HandleUsageOption(Run& run, std::string_view documentedOptions);
Step HandleRunCommandOption(Run& run);
Step HandleComPortOption(Run& run, char letter, OptionArgument argument);
Step HandleFreezeOption(Run& run);
Step HandleLifFileOption(Run& run, char letter, OptionArgument argument);
Step HandleBlockSizeOption(Run& run, OptionArgument argument);
Step HandleLogFileOption(Run& run);
Step HandleListingOption(Run& run);
Step HandlePersonalityCheckOption(Run& run);

// The argument of C read as C's atoi reads a decimal integer, so that the scripts and shortcuts
// operators already use ("/C 3", "/C+3", "/C3x") keep naming the same port: leading blanks and a
// sign allowed, reading stops at the first other character, 0 when no digit comes first; the low
// 8 bits of the exact value.
std::uint8_t ReadPortNumber(std::string_view text);

}  // namespace dl

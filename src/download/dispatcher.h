// The option loop: scans the command line and hands each option to its handler, in order, until
// the arguments end or an option ends the run.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "download/option_strings.h"
#include "download/run.h"
#include "download/setting_options.h"
#include "download/step.h"

namespace dl {

// One scanner result: a code of GetNextOption with its text.
[[nodiscard]] Step DispatchOption(Run& run, std::int8_t code, OptionArgument text,
                                  std::string_view documentedOptions);

// Reads every option of `args` (args[0] is the program itself). kGoOn once all are read.
[[nodiscard]] Step ReadOptions(Run& run, std::span<const std::string> args,
                               const OptionStrings& strings);

}  // namespace dl

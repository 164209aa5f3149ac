// The handlers of the options that ask for work on boards: application downloads (D, M, P, S and
// the disabled R and T), identities given with the download (K) or on their own (the disabled I),
// and boot downloads (the disabled B). Each adds one request to a list or ends the run.
#pragma once

#include "download/run.h"
#include "download/setting_options.h"
#include "download/step.h"

namespace dl {

// D, M, P: the display, main or picker board.
[[nodiscard]] Step HandleSingleBoardOption(Run& run, char letter, OptionArgument argument);
// S, R, T: a board number digit ('0' for all boards of the type), then an optional own file.
[[nodiscard]] Step HandleNumberedBoardOption(Run& run, char letter, OptionArgument argument);
// K (download-bound) and I (standalone): board letter, number digit for a sled, then 0x value.
[[nodiscard]] Step HandleIdentityOption(Run& run, char letter, OptionArgument argument);
// B: board letter, number digit for R, S or T, then an optional own file.
[[nodiscard]] Step HandleBootOption(Run& run, char letter, OptionArgument argument);

}  // namespace dl

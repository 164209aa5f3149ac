// What the operator is told about a board whose application download did not finish (it stalled
// for good, or the run was stopped while it went on): the board may hold a part of the new image
// whose version text already reads as current, so a run that asks the version first could skip
// it. The advice names the board and the command that writes it again without that question.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/request_lists.h"
#include "download/run_settings.h"
#include "platform/platform.h"

namespace dl {

// The board as messages name it: its letter, and its number for one board of a multi-board type
// ("S3", "M").
std::string BoardLabel(BoardTypeId type, std::uint8_t number);

// The command line that writes the application image of `request` into board `number` again: the
// board named on its own (so its version is not asked), from the same file, with the run's port and
// block size, and with the new identity the run gave it, if any. "download /F lib.lif /S3", say.
// Its words are quoted for `shell`, by default the command interpreter of the system the program
// runs on.
std::string RewriteCommand(const RunSettings& settings, const BoardTarget& request,
                           std::uint8_t number, std::optional<std::uint16_t> newIdentity,
                           platform::CommandShell shell = platform::kHostCommandShell);

// The advice for `board`, one text a line, without line ends.
std::vector<std::string> RewriteAdvice(std::string_view board, std::string_view command);

}  // namespace dl

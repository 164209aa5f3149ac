// The boot and application passes: for one board, the image out of the file the request uses,
// checked against this library, then downloaded.
#pragma once

#include <cstdint>
#include <variant>

#include "lif/board_types.h"
#include "serial/com_port.h"
#include "update/image_checks.h"
#include "update/update_board.h"

namespace dl {

// How a pass goes about one board: what the run sets for every download, and what the request
// asks.
struct PassPlan {
  bool askFirst = false;  // skip the board when its version already equals the image's revision
  IdentityCheck identityCheck = IdentityCheck::kOn;
  std::uint16_t blockSize = 0;  // 0, or the count that replaces every request's own
};

// How a pass ended for one board: its checks stopped it before anything went on the line, or
// UpdateBoard's result.
using PassResult = std::variant<PassStop, UpdateResult>;

// `personality` is this board's, passed on to UpdateBoard as its new personality in
// PERSONALITY_NEW.
[[nodiscard]] PassResult UpdateApplication(const ComLine& line, BoardSlot board,
                                           const RequestFile& file, PersonalityChoice personality,
                                           const PassPlan& plan);

[[nodiscard]] PassResult UpdateBootCode(const ComLine& line, BoardSlot board,
                                        const RequestFile& file, const PassPlan& plan);

}  // namespace dl

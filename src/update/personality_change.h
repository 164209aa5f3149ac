// Giving a board its personality on its own, without a download: only a board whose personality
// is still unset takes one this way, and the value is read back to confirm it.
#pragma once

#include <cstdint>

#include "lif/board_types.h"
#include "serial/com_port.h"

namespace dl {

// 0 when the new value was written and read back equal; 1 otherwise.
int ChangePersonality(const ComLine& line, BoardTypeId type, std::uint8_t number,
                      std::uint16_t personality);

}  // namespace dl

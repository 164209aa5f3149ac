// Giving a board its personality on its own, without a download: only a board whose personality
// is still unset takes one this way, and the value is read back to confirm it.
#pragma once

#include <cstdint>

#include "lif/board_types.h"
#include "serial/com_port.h"

namespace dl {

enum class PersonalityChange {
  kChanged,     // the new value was written and read back equal
  kNotChanged,  // the board did not answer, holds a personality already, or did not take it
};

[[nodiscard]] PersonalityChange ChangePersonality(const ComLine& line, BoardSlot board,
                                                  std::uint16_t personality);

}  // namespace dl

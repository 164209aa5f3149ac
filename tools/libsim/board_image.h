// Valid board images for tests and rehearsals: filler bytes with the pointer chain of the image's
// code area inside, so that a board that has taken the image reports its version and personality.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_id.h"

namespace dl::sim {

struct ImageLayout {
  std::uint32_t loadAddress = 0x10000;
  std::uint32_t size = 0x8000;
  Area area = Area::kApplication;
  std::string version = "5.03.0012";  // cut or padded with NULs to 9 bytes
  std::uint16_t personality = 0xFFFF;
  std::uint32_t seed = 1;  // varies the filler bytes
};

// The image, or nothing when its chain (anchor 0x10120 or 0x120 and what follows it) does not
// lie inside `size` bytes from the load address.
std::optional<std::vector<std::uint8_t>> BuildBoardImage(const ImageLayout& layout);

}  // namespace dl::sim

// A board holds two code images, boot code and application code; each keeps its own personality
// and version text, found through a chain of addresses that starts at the area's anchor.
#pragma once

#include <cstdint>

namespace dl {

enum class CodeArea : std::int32_t {
  CODE_AREA_APPLICATION = 0,
  CODE_AREA_BOOT = 1,
};

// Where the chain of an area starts in board memory.
constexpr std::uint32_t CodeAreaAnchor(CodeArea area) {
  return area == CodeArea::CODE_AREA_BOOT ? 0x120 : 0x10120;
}

// A personality nobody has set yet.
inline constexpr std::uint16_t kUnsetPersonality = 0xFFFF;

}  // namespace dl

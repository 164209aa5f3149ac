// CRC-32 as zip and PNG compute it (reflected polynomial 0xEDB88320, initial value and final xor
// all ones; "123456789" gives 0xCBF43926): the wire trace names an image block by it instead of
// carrying the block's bytes.
#pragma once

#include <cstdint>
#include <span>

namespace dl {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace dl

// CRC-32 (the common one: reflected polynomial 0xEDB88320, initial value and final xor all ones;
// "123456789" gives 0xCBF43926), so that a report can say which bytes a range holds in one
// number and a test can compare it with an image's. A copy of the download's own on purpose: the
// simulated library records the line independently, so that a test can hold the wire trace against
// it.
#pragma once

#include <cstdint>
#include <span>

namespace dl::sim {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace dl::sim

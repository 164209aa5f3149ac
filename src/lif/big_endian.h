// LIF integers are big-endian whatever the host. These read them from fixed-size views, so a
// caller can only hand in bytes it has already bounded.
#pragma once

#include <cstdint>
#include <span>

namespace dl {

inline std::uint16_t ReadBigEndian16(std::span<const std::uint8_t, 2> bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

inline std::uint32_t ReadBigEndian32(std::span<const std::uint8_t, 4> bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) |
         (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

}  // namespace dl

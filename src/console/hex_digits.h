// The one reading of a hexadecimal digit, for the command line, the files we read and the line.
#pragma once

#include <cstdint>

namespace dl {

// What HexDigitValue gives a character that is no hexadecimal digit.
inline constexpr std::uint8_t kNotHexDigit = 255;

// '0'-'9', 'A'-'F', 'a'-'f' to 0..15; kNotHexDigit for any other character.
constexpr std::uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
  return kNotHexDigit;
}

}  // namespace dl

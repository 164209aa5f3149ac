/*
 * Copies text byte by byte, writing each control byte as a four-character hex escape and keeping
 * every other byte.
 */
#include "console/visible_text.h"

namespace dl {

namespace {

bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  constexpr std::string_view kHexDigits = "0123456789ABCDEF";
  std::string visible;
  visible.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControl(byte)) {
      visible += c;
      continue;
    }
    visible += "\\x";
    // High nibble first, then low: 0x1B gives the digits 1 and B.
    visible += kHexDigits[byte >> 4];
    visible += kHexDigits[byte & 0x0F];
  }
  return visible;
}

}  // namespace dl

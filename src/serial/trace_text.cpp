/*
 * Turns line bytes into a quoted string of printable ASCII only, one byte at a time, so that a
 * reader can parse it back byte for byte.
 */
#include "serial/trace_text.h"

namespace dl {

std::string TraceText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text = "\"";
  for (const char c : bytes) {
    // The unsigned value, so that bytes from 0x80 up index kDigits as 8-f rather than as negative
    // chars.
    const auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '"':
        text += "\\\"";
        break;
      default:
        if (b >= 0x20 && b < 0x7F) {
          text += c;
        } else {
          text += "\\x";
          // Example: byte 0xC3 gives \xc3, the high nibble then the low one.
          text += kDigits[b >> 4];
          text += kDigits[b & 0xF];
        }
    }
  }
  text += '"';
  return text;
}

}  // namespace dl

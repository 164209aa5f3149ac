/*
 * Turns bytes into ASCII text; each byte maps to exactly one output form.
 */
#include "survey/printable_text.h"

namespace dl {

std::string PrintableText(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // Doubling the backslash keeps a real backslash apart from a \xNN written here.
    if (c == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += "\\x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0x0F];
    }
  }
  return text;
}

}  // namespace dl

/*
 * Recognises the words a board monitor acts on and supplies small ASCII text helpers: case
 * folding, bounded hexadecimal parsing and formatting, and C-literal escaping of line bytes.
 * IsMonitorCommand folds its input with UpperCase before matching, so a word matches in either
 * case. The functions keep no state.
 */
#include "monitor_words.h"

#include <array>

namespace dl::sim {

bool IsMonitorCommand(std::string_view word) {
  // The list is upper case, so "ver" matches after folding, while a longer word such as "RUN" does
  // not.
  static constexpr std::array<std::string_view, 11> kWords{
      "CO", "DL", "DB", "RB", "WF", "RU", "SS", "VER", "PERR", "UNLEARN", "REBOOT"};
  const std::string upper = UpperCase(word);
  for (const std::string_view known : kWords) {
    if (upper == known) return true;
  }
  return false;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change; other bytes, UTF-8 included, pass through unchanged.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::uint32_t> ParseHex(std::string_view text) {
  // Eight digits at most keeps the value within 32 bits, so the shift below loses nothing; a "0x"
  // prefix or a sign is refused as a non-digit.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    // Each digit moves the sum one nibble left: "1A" gives 0x1, then 0x1A.
    value = value << 4 | digit;
  }
  return value;
}

std::string Hex(std::uint32_t value, int width, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  // The do-while form always emits one digit, so 0 gives "0"; width only pads and never truncates,
  // so Hex(0x1234, 2, false) is "1234" and Hex(0xA, 4, true) is "000A".
  do {
    out.insert(out.begin(), digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(out.size()) < width)
    out.insert(out.begin(), '0');
  return out;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Unsigned, so bytes above 0x7F compare and split into nibbles as 0x80 to 0xFF rather than as
    // negatives.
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
        // Control bytes, 0x7F and above become \xNN with lower-case digits, e.g. 0x1B as \x1b.
        if (b >= 0x20 && b < 0x7F) {
          text += c;
        } else {
          static constexpr char kDigits[] = "0123456789abcdef";
          text += "\\x";
          text += kDigits[b >> 4];
          text += kDigits[b & 0xF];
        }
    }
  }
  return text;
}

}  // namespace dl::sim

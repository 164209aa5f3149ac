#include "serial/receive.h"

#include "serial/wait_bounds.h"

namespace dl {

bool SendString(const ComLine& line, std::string_view text) {
  return WriteComString(line, text);
}

bool SendBytes(const ComLine& line, std::span<const std::uint8_t> bytes) {
  return WriteComBytes(line, bytes);
}

ReadResult ReadChar(const ComLine& line, char& c, TalkBudget* budget) {
  if (budget != nullptr && budget->left == 0) return ReadResult::kTimedOut;  // said enough
  std::uint8_t byte = 0;
  if (ReadComByte(line, byte, kComCharLimitMs) != ReadResult::kOk) return ReadResult::kTimedOut;
  if (budget != nullptr) --budget->left;
  c = static_cast<char>(byte);
  return ReadResult::kOk;
}

ReadResult ReadCharUpper(const ComLine& line, char& c, TalkBudget* budget) {
  if (ReadChar(line, c, budget) != ReadResult::kOk) return ReadResult::kTimedOut;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ReadResult::kOk;
}

ReadResult SkipBlanks(const ComLine& line, char& c, TalkBudget* budget) {
  char next = 0;
  for (std::uint32_t blanks = 0;; ++blanks) {
    if (blanks > kLongestBlankRun) return ReadResult::kTimedOut;  // endless blanks: no answer
    if (ReadChar(line, next, budget) != ReadResult::kOk) return ReadResult::kTimedOut;
    if (!IsLineBlank(next)) break;
  }
  c = next;
  return ReadResult::kOk;
}

ReadResult ReadNonBlank(const ComLine& line, char& c, TalkBudget* budget) {
  if (SkipBlanks(line, c, budget) != ReadResult::kOk) return ReadResult::kTimedOut;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ReadResult::kOk;
}

unsigned ReplyHexDigit(char c) {
  if (c >= 'a' && c <= 'f') return kNotHexDigit;  // the monitors answer in upper case
  return HexDigitValue(c);
}

HexNumber ReadHexNumber(const ComLine& line, std::uint32_t& value, TalkBudget* budget) {
  value = 0;
  char c = 0;
  if (ReadNonBlank(line, c, budget) != ReadResult::kOk) return HexNumber::kCutShort;
  unsigned digit = ReplyHexDigit(c);
  // A reply that does not start with a digit is broken; its callers find that out by other means
  // (the address echo, the end of the line), so the number reads as 0 and nothing more is taken.
  if (digit > kHexDigitMax) return HexNumber::kNoDigit;
  value = digit;
  for (std::uint32_t digits = 1;; ++digits) {
    // Cut short: the last digits may be missing.
    if (ReadCharUpper(line, c, budget) != ReadResult::kOk) return HexNumber::kCutShort;
    digit = ReplyHexDigit(c);
    if (digit > kHexDigitMax) return HexNumber::kWhole;
    // No honest number is this long: cut it short.
    if (digits == kLongestHexNumber) return HexNumber::kCutShort;
    value = value * 16 + digit;  // unsigned: longer numbers keep their low 32 bits
  }
}

ReadResult SkipLine(const ComLine& line, TalkBudget* budget) {
  char c = 0;
  for (std::uint32_t read = 0; read < kLongestLine; ++read) {
    if (ReadChar(line, c, budget) != ReadResult::kOk) return ReadResult::kTimedOut;
    if (c == '\n') return ReadResult::kOk;
  }
  return ReadResult::kTimedOut;  // a line this long is not ending: give up on it as on a silent one
}

}  // namespace dl

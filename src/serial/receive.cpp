#include "serial/receive.h"

#include "serial/wait_bounds.h"

namespace dl {

namespace {

bool IsBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

}  // namespace

bool SendString(const ComLine& line, std::string_view text) {
  return WriteComString(line, text);
}

bool SendBytes(const ComLine& line, std::span<const std::uint8_t> bytes) {
  return WriteComBytes(line, bytes);
}

int ReadChar(const ComLine& line, char& c, TalkBudget* budget) {
  if (budget != nullptr && budget->left == 0) return 1;  // said enough: we stop listening
  std::uint8_t byte = 0;
  if (ReadComByte(line, byte, kComCharLimitMs) != 0) return 1;
  if (budget != nullptr) --budget->left;
  c = static_cast<char>(byte);
  return 0;
}

int ReadCharUpper(const ComLine& line, char& c, TalkBudget* budget) {
  if (ReadChar(line, c, budget) != 0) return 1;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return 0;
}

int SkipBlanks(const ComLine& line, char& c, TalkBudget* budget) {
  char next = 0;
  for (std::uint32_t blanks = 0;; ++blanks) {
    if (blanks > kLongestBlankRun) return 1;  // blanks for ever are no answer either
    if (ReadChar(line, next, budget) != 0) return 1;
    if (!IsBlank(next)) break;
  }
  c = next;
  return 0;
}

int ReadNonBlank(const ComLine& line, char& c, TalkBudget* budget) {
  if (SkipBlanks(line, c, budget) != 0) return 1;
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return 0;
}

unsigned ReplyHexDigit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return kHexDigitMax + 1;
}

std::uint32_t ReadHexNumber(const ComLine& line) {
  std::uint32_t value = 0;
  ReadHexNumber(line, value);
  return value;
}

int ReadHexNumber(const ComLine& line, std::uint32_t& value, TalkBudget* budget) {
  value = 0;
  char c = 0;
  if (ReadNonBlank(line, c, budget) != 0) return HEX_NUMBER_CUT_SHORT;
  unsigned digit = ReplyHexDigit(c);
  // A reply that does not start with a digit is broken; its callers find that out by other means
  // (the address echo, the end of the line), so the number reads as 0 and nothing more is taken.
  if (digit > kHexDigitMax) return HEX_NUMBER_NO_DIGIT;
  value = digit;
  for (std::uint32_t digits = 1;; ++digits) {
    // Cut short: the last digits may be missing.
    if (ReadCharUpper(line, c, budget) != 0) return HEX_NUMBER_CUT_SHORT;
    digit = ReplyHexDigit(c);
    if (digit > kHexDigitMax) return HEX_NUMBER_WHOLE;
    // No honest number is this long: cut it short.
    if (digits == kLongestHexNumber) return HEX_NUMBER_CUT_SHORT;
    value = value * 16 + digit;  // unsigned: longer numbers keep their low 32 bits
  }
}

int SkipLine(const ComLine& line, TalkBudget* budget) {
  char c = 0;
  for (std::uint32_t read = 0; read < kLongestLine; ++read) {
    if (ReadChar(line, c, budget) != 0) return 1;
    if (c == '\n') return 0;
  }
  return 1;  // a line this long is not ending: give up on it as on a silent one
}

}  // namespace dl

// Character-level exchange with a board monitor: send a command, then take the reply off the line
// one character at a time (never as whole lines). Every read waits at most the character time
// limit; nothing here prints.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/hex_digits.h"
#include "serial/com_port.h"

namespace dl {

// What a far end may still say to a reader before the reader stops listening: each character a
// receive operation takes costs one, and once none is left the next read fails as a read that
// timed out does, without taking anything. Silence is left to the character time limit.
struct TalkBudget {
  std::uint64_t left = 0;
};

// Sends the text's characters (no terminating NUL) / the bytes in one write; the platform's
// success flag, which callers may ignore.
bool SendString(const ComLine& line, std::string_view text);
bool SendBytes(const ComLine& line, std::span<const std::uint8_t> bytes);

// Every read below takes an optional budget, which it draws on for each character it takes, and
// ends kOk or kTimedOut.

// The next character as received (`c` is unchanged on a time-out).
[[nodiscard]] ReadResult ReadChar(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// As ReadChar, with a-z delivered as A-Z.
[[nodiscard]] ReadResult ReadCharUpper(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// CR, LF, space and tab: the blanks the monitors put between the words of their answers.
constexpr bool IsLineBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

// The first character that is not such a blank, as received; a time-out also once more
// than kLongestBlankRun blanks have come (the character after them stays on the line).
[[nodiscard]] ReadResult SkipBlanks(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// As SkipBlanks, the character upper-cased.
[[nodiscard]] ReadResult ReadNonBlank(const ComLine& line, char& c, TalkBudget* budget = nullptr);

// Above this, ReplyHexDigit's answer means "not a hexadecimal digit".
inline constexpr unsigned kHexDigitMax = 15;
// The value of 0-9 and A-F (upper case only), or kNotHexDigit for any other character.
unsigned ReplyHexDigit(char c);

// How a hexadecimal number came off the line.
enum class HexNumber {
  kWhole,     // digits, ended by a character that is no digit
  kNoDigit,   // the first character after the blanks is no digit
  kCutShort,  // a time-out came before or between the digits, or the number ran past
              // kLongestHexNumber digits
};

// The hexadecimal number that comes next: blanks skipped, letters taken in either case, the low
// 32 bits kept in `value` (0 without a digit). The character that ends it is consumed; a time-out
// ends it with the digits read so far. A value that feeds a write must come whole. A number longer
// than kLongestHexNumber digits is cut short after them, as by a time-out: the digit behind them
// is taken, the rest stays on the line.
[[nodiscard]] HexNumber ReadHexNumber(const ComLine& line, std::uint32_t& value,
                                      TalkBudget* budget = nullptr);

// Reads up to and including the next line feed; a time-out also when kLongestLine characters
// came without a line feed (the rest of the line stays where it is).
[[nodiscard]] ReadResult SkipLine(const ComLine& line, TalkBudget* budget = nullptr);

}  // namespace dl

// Character-level exchange with a board monitor: send a command, then take the reply off the line
// one character at a time (never as whole lines). Every read waits at most the character time
// limit; nothing here prints.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

// Every read below takes an optional budget, which it draws on for each character it takes.

// 0 with the next character as received, or 1 when none came in time (`c` is then unchanged).
int ReadChar(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// As ReadChar, with a-z delivered as A-Z.
int ReadCharUpper(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// 0 with the first character that is not CR, LF, space or tab, as received; 1 on a time-out, or
// once more than kLongestBlankRun blanks have come (the character after them stays on the line).
int SkipBlanks(const ComLine& line, char& c, TalkBudget* budget = nullptr);
// As SkipBlanks, the character upper-cased.
int ReadNonBlank(const ComLine& line, char& c, TalkBudget* budget = nullptr);

// Above this, ReplyHexDigit's answer means "not a hexadecimal digit".
inline constexpr unsigned kHexDigitMax = 15;
// The value of 0-9 and A-F (upper case only), or kHexDigitMax + 1 for any other character.
unsigned ReplyHexDigit(char c);

// The hexadecimal number that comes next: blanks skipped, letters taken in either case, the low
// 32 bits kept. The character that ends it is consumed; a time-out ends it with the digits read so
// far. When no character comes, or the first one after the blanks is no digit, the result is 0.
std::uint32_t ReadHexNumber(const ComLine& line);
// How a hexadecimal number came off the line.
inline constexpr int HEX_NUMBER_WHOLE = 0;      // digits, ended by a character that is no digit
inline constexpr int HEX_NUMBER_NO_DIGIT = 1;   // the first character after the blanks is no digit
inline constexpr int HEX_NUMBER_CUT_SHORT = 2;  // a time-out came before or between the digits,
                                                // or the number ran past kLongestHexNumber digits

// The same number, and how it came (`value` holds what was read, 0 without a digit). A value
// that feeds a write must come whole. A number longer than kLongestHexNumber digits is cut short
// after them, as by a time-out: the digit behind them is taken, the rest stays on the line.
int ReadHexNumber(const ComLine& line, std::uint32_t& value, TalkBudget* budget = nullptr);

// Reads up to and including the next line feed: 0, or 1 when a read timed out first or
// kLongestLine characters came without a line feed (the rest of the line stays where it is).
int SkipLine(const ComLine& line, TalkBudget* budget = nullptr);

}  // namespace dl

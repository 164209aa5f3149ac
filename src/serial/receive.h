// Character-level exchange with a board monitor: send a command, then take the reply off the line
// one character at a time (never as whole lines). Every read waits at most the character time
// limit; nothing here prints.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "serial/com_port.h"

namespace dl {

// Sends the text's characters (no terminating NUL) / the bytes in one write; the platform's
// success flag, which callers may ignore.
bool SendString(const ComLine& line, std::string_view text);
bool SendBytes(const ComLine& line, std::span<const std::uint8_t> bytes);

// 0 with the next character as received, or 1 when none came in time (`c` is then unchanged).
int ReadChar(const ComLine& line, char& c);
// As ReadChar, with a-z delivered as A-Z.
int ReadCharUpper(const ComLine& line, char& c);
// 0 with the first character that is not CR, LF, space or tab, upper-cased; 1 on a time-out.
int ReadNonBlank(const ComLine& line, char& c);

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
inline constexpr int HEX_NUMBER_CUT_SHORT = 2;  // a time-out came before or between the digits

// The same number, and how it came (`value` holds what was read, 0 without a digit). A value
// that feeds a write must come whole.
int ReadHexNumber(const ComLine& line, std::uint32_t& value);

// Reads up to and including the next line feed: 0, or 1 when a read timed out first.
int SkipLine(const ComLine& line);

}  // namespace dl

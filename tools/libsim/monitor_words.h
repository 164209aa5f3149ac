// The command words the boards' monitors know, and small text helpers they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dl::sim {

// True for a word a monitor acts on (either case): CO, DL, DB, RB, WF, RU, SS, ver, perr,
// unlearn, reboot.
bool IsMonitorCommand(std::string_view word);

std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);

// Hexadecimal of up to 8 digits, either case, nothing else.
std::optional<std::uint32_t> ParseHex(std::string_view text);
// `value` in hexadecimal: `width` digits with leading zeros (0: as few as needed).
std::string Hex(std::uint32_t value, int width, bool upper);

// Bytes as a C string literal's contents: \r \n \t \\ \" and \xNN for the rest that is not
// printable. The wire trace's escaper written again on purpose: the transcript is an independent
// record of the line that the trace is held against.
std::string Escaped(std::string_view bytes);

}  // namespace dl::sim

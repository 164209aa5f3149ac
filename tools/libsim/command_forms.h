// The exact forms of the commands a host sends the monitors, byte for byte. A strict library
// answers anything else as an unknown command, so a host that forms a command wrongly is caught
// at once instead of being understood by a forgiving monitor.
//
//   "CO M \r\n", "CO S3\r\n"        connect: letter, then a digit 1-6 or a space for number 0
//   "CO 0\r\n"                      disconnect
//   "RB 10120 \r\n"                 read a byte: address in lower-case hex without leading zeros
//   "WF 10180 f1 \r\n"              write a byte: address and byte the same way (byte 0 is "0")
//   "DL M  00010000 \r\n"           download (also "DB"): board, then 8 lower-case hex digits
//   "ver\r\n" "perr\r\n" "unlearn\r\n" "reboot\r\n" "RU\r\n" "SS 0 \r\n"
#pragma once

#include <string_view>

namespace dl::sim {

// Whether `line` (without its line end) ended by `ending` is one of the forms above. An empty
// line is not a command; callers treat it on its own.
bool IsExactCommand(std::string_view line, std::string_view ending);

}  // namespace dl::sim

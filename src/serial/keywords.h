// Waiting for a keyword of a board monitor's reply to go past on the line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "serial/com_port.h"

namespace dl {

// Reads the line until one of `keywords` (one or two, each at least two characters, case
// sensitive) has gone past and returns its index, or -1 when a character read times out or the
// overall limit has passed (limitMs 0: no overall limit, only the character time limit), or once
// `talkLimit` characters (0: no such limit) have gone past without a keyword: a far end that keeps
// talking ends the wait as a time-out does. A wait with no overall limit in milliseconds is given
// a talk limit (serial/wait_bounds.h), so that every wait has an end.
//
// One candidate is followed at a time: a character that breaks a partial match is looked at once
// more as a possible first character, but a keyword that begins inside the broken match is not
// seen. On equal first characters the earlier keyword wins. Everything up to the keyword's last
// character is consumed, nothing after it. The limit is tested between characters, in whole clock
// seconds: 36000 ms gives up once 37 seconds have ticked since the start.
int WaitForKeywords(const ComLine& line, std::span<const std::string_view> keywords,
                    std::uint32_t limitMs, std::uint32_t talkLimit = 0);
int WaitForKeywords(const ComLine& line, std::initializer_list<std::string_view> keywords,
                    std::uint32_t limitMs, std::uint32_t talkLimit = 0);

}  // namespace dl

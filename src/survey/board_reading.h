// One board read over the line: connected, its version texts and personalities read from its
// memory, disconnected. Nothing is ever written to it.
#pragma once

#include <cstdint>

#include "monitor/board_connect.h"
#include "serial/com_port.h"
#include "survey/survey_facts.h"

namespace dl {

// How long a board gets to greet after its connect command. A board that is there greets at
// once (the attach gives the main board no more, nor does a download the board it reconnects after
// a restart), and the library refuses an absent one with ">CO 0" within a fraction of a second;
// the 40 s that a download waits before an update would make a survey of a library with empty
// sled slots take minutes.
inline constexpr std::uint32_t kSurveyConnectLimitMs = kShortConnectLimitMs;

// The port's read time-out while the survey talks to the boards. A download sets a minute, since a
// board may be erasing flash before it answers; a board asked only for memory bytes answers at
// once. With a second, a line that has gone silent is found out within the character time limit
// (about 7 s) instead of after a minute-long read request: an absent sled whose slot stays silent
// costs seconds, not 40 s.
inline constexpr std::uint32_t kSurveyReadTimeoutMs = 1000;

// Connects the board and reads, in this order, its application version text, its boot version
// text, its application personality and its boot personality, then disconnects. A board that does
// not greet is absent. After the first reading that fails the board is left (what follows is
// recorded as not read): a board that has stopped answering would otherwise cost a minute a
// reading, and no value read off a broken exchange is ever reported.
BoardFacts ReadBoard(const ComLine& line, BoardSlot slot);

}  // namespace dl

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
// instead of after a minute-long read request: an absent sled whose slot stays silent, or a board
// that does not answer its memory reads, costs seconds, not 40 s or a minute.
inline constexpr std::uint32_t kSurveyReadTimeoutMs = 1000;

// How long, in whole seconds, the survey waits at the most on a line that has gone quiet: the
// character time limit as the clock counts it (it gives up once that many seconds have ticked).
std::uint32_t SurveyQuietBoundSeconds();

// Connects the board and reads, in this order, its application version text, its boot version
// text, its application personality and its boot personality, then disconnects. A board that does
// not greet is absent. The first byte that does not come ends its reading, and the board is left
// after it (what follows is recorded as not read): a board that has stopped answering would
// otherwise cost a character time limit for every byte still to ask, and no value read off a
// broken exchange is ever reported. A request to stop ends the reading as "interrupted"; one that
// comes while the board connects leaves it not asked.
BoardFacts ReadBoard(const ComLine& line, BoardSlot slot);

}  // namespace dl

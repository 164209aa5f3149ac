// Routing the line to one board's monitor and back, restarting the library after new boot code,
// and the one-restart rule of a download that breaks off.
#pragma once

#include <cstdint>

#include "lif/board_types.h"
#include "serial/com_port.h"

namespace dl {

// Limits, in milliseconds, that the callers pass.
inline constexpr std::uint32_t kConnectLimitMs = 40000;      // a board's first connect
inline constexpr std::uint32_t kShortConnectLimitMs = 8000;  // attach, reconnect after a reboot
inline constexpr std::uint32_t kDisconnectLimitMs = 8000;
inline constexpr std::uint32_t kRebootLimitMs = 140000;  // from "reboot" to the library's "ALIVE"
inline constexpr std::uint32_t kRetryPauseMs = 6000;

// RetryOnce's answers.
enum class Retry { kNow, kUsedUp };

// How a connect command was answered.
enum class ConnectAnswer {
  kAlive,    // the board's monitor greeted: the line is routed to it
  kRefused,  // the library's ">CO 0": it gave up on the board, no board answers in that slot
  kSilent,   // neither came within the limit: what became of the routing is not known
};

// Sends "CO" with the board's letter and number character ("CO M \r\n", "CO S3\r\n") and waits
// for the board's "ALIVE" or the library's ">CO 0" refusal.
[[nodiscard]] ConnectAnswer ConnectBoard(const ComLine& line, BoardTypeId type, std::uint8_t number,
                                         std::uint32_t limitMs);

// Sends "CO 0\r\n" and waits up to `limitMs` (0: only the character time limit) for its echo.
// The caller learns nothing of the outcome.
void DisconnectBoard(const ComLine& line, std::uint32_t limitMs);

// As DisconnectBoard, but the echo of "CO 0" alone will also do. A board that went quiet in the
// middle of a reply never sent the prompt that, in front of the echo, makes ">CO 0"; waiting for it
// would cost the character time limit after every such board.
void DisconnectAfterQuiet(const ComLine& line, std::uint32_t limitMs);

// Restarts the library and waits for its "ALIVE". Prints nothing.
bool RebootAndWaitAlive(const ComLine& line);

// The first call on a fresh counter waits, prints an empty line and answers kNow; every later
// call answers kUsedUp at once.
[[nodiscard]] Retry RetryOnce(const ComLine& line, std::uint16_t& counter);

}  // namespace dl

#include "monitor/board_connect.h"

#include "serial/keywords.h"
#include "serial/receive.h"
#include "serial/wait_bounds.h"

namespace dl {

ConnectAnswer ConnectBoard(const ComLine& line, BoardTypeId type, std::uint8_t number,
                           std::uint32_t limitMs) {
  const std::array<char, 2> board = BoardWireName(type, number);
  SendString(line, Format("%s %c%c\r\n", "CO", board[0], board[1]));
  // A line holding ">CO 0" is the library giving up on the board: no need to wait out the limit.
  const int found = WaitForKeywords(line, {"ALIVE", ">CO 0"}, limitMs);
  if (found == 0) {
    SendString(line, "\r\n\r\n");
    line.console.Printf("Received specific board ALIVE. \n");
    return ConnectAnswer::kAlive;
  }
  line.console.Printf("Did not receive specific board ALIVE.\n");
  return found == 1 ? ConnectAnswer::kRefused : ConnectAnswer::kSilent;
}

void DisconnectBoard(const ComLine& line, std::uint32_t limitMs) {
  SendString(line, "CO 0\r\n");
  // Without a limit of its own the wait still ends when the board talks on without the echo.
  const bool unlimited = limitMs == 0;
  const std::uint32_t talkLimit = unlimited ? kDisconnectEchoTalkLimit : 0;
  const std::uint32_t overall = unlimited ? kDisconnectEchoLimitMs : limitMs;
  if (WaitForKeywords(line, {">CO 0"}, overall, talkLimit) == 0) SendString(line, "\r\n\r\n");
}

void DisconnectAfterQuiet(const ComLine& line, std::uint32_t limitMs) {
  SendString(line, "CO 0\r\n");
  if (WaitForKeywords(line, {">CO 0", "CO 0"}, limitMs) >= 0) SendString(line, "\r\n\r\n");
}

bool RebootAndWaitAlive(const ComLine& line) {
  SendString(line, "reboot\r\n");
  if (WaitForKeywords(line, {"ALIVE"}, kRebootLimitMs) != 0) return false;
  SendString(line, "\n\n\n");
  return true;
}

Retry RetryOnce(const ComLine& line, std::uint16_t& counter) {
  if (counter >= 1) return Retry::kUsedUp;
  counter = 1;
  line.clock.SleepMs(kRetryPauseMs);
  line.console.Printf("\n");
  return Retry::kNow;
}

}  // namespace dl

/*
 * Gets the library to answer by trying the main board's monitor first and restarting the library
 * only when that fails. ConnectMainBoard shortens the port's read time-out for the attach and
 * lengthens it again afterwards, whatever the outcome. RebootLibrary waits up to kRebootLimitMs
 * for "ALIVE".
 */
#include "monitor/library_attach.h"

#include "monitor/board_connect.h"
#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {

namespace {

// While attaching a silent line should be found out in seconds; afterwards a board may think (or
// erase flash) for up to a minute before it answers.
constexpr std::uint32_t kAttachReadTimeoutMs = 6000;
constexpr std::uint32_t kWorkReadTimeoutMs = 60000;

}  // namespace

bool ConnectMainBoard(const ComLine& line) {
  Console& console = line.console;
  SetComReadTimeout(line, kAttachReadTimeoutMs);
  console.Printf("Attempting to communicate with library...\n");
  console.Printf("Disconnecting from Main ...\n");
  // Disconnecting first returns a line left routed to some other board back to the library before
  // "CO M" is sent.
  DisconnectBoard(line, kShortConnectLimitMs);
  console.Printf("Connecting to Main ...\n");
  const bool connected =
      ConnectBoard(line, BOARD_MAIN, 0, kShortConnectLimitMs) == ConnectAnswer::kAlive;
  // Restored on failure too, so every later command gets the long time-out.
  SetComReadTimeout(line, kWorkReadTimeoutMs);
  return connected;
}

bool RebootLibrary(const ComLine& line) {
  Console& console = line.console;
  console.Printf("Sending reboot cmd...\n");
  console.Printf("Waiting for ALIVE message...\n");
  console.Printf("If processing does not continue after 20 seconds, cycle power on the library.\n");
  console.Printf("Command will timeout if it does not connect to library.\n");
  SendString(line, "reboot\r\n");
  // The single keyword is index 0; any other answer, including a time-out, fails the reboot.
  if (WaitForKeywords(line, {"ALIVE"}, kRebootLimitMs) != 0) return false;
  console.Printf("Received the library ALIVE string.\n");
  SendString(line, "\n\n\n");
  return true;
}

AttachResult AttachLibrary(const ComLine& line) {
  // Short-circuit: the reboot is only tried when the main board did not greet.
  if (ConnectMainBoard(line) || RebootLibrary(line)) return AttachResult::kAttached;
  line.console.Printf("Error attaching to library\n");
  line.console.Printf("Please turn off library, run command again, then power on library\n");
  return AttachResult::kFailed;
}

}  // namespace dl

#include "monitor/library_commands.h"

#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {

UnlearnAnswer Unlearn(const ComLine& line) {
  Console& console = line.console;
  console.Printf("Performing unlearn command.\n");
  SendString(line, "unlearn\r\n");
  if (WaitForKeywords(line, {"Resetting learned"}, kUnlearnLimitMs) != 0) {
    SendString(line, "\r\n\r\n");
    console.Printf("Timed out, did not get expected unlearn response.\n");
    return UnlearnAnswer::kUnanswered;
  }
  console.Printf("Got expected unlearn response.\n");
  (void)SkipLine(line);  // the rest of the answer's line: the prompt is waited for next
  if (WaitForKeywords(line, {"MONITOR>"}, kUnlearnLimitMs) != 0) {
    // No line end: whatever is printed next finishes this line.
    console.Printf("Timed out - did not get Monitor keyword.");
  } else {
    SendString(line, "\r\n\r\n");
  }
  return UnlearnAnswer::kConfirmed;
}

bool SendRun(const ComLine& line) {
  const bool sent = SendString(line, "RU\r\n");
  SendString(line, "\r\n\r\n");
  return sent;
}

bool SendSS0(const ComLine& line) {
  return SendString(line, "SS 0 \r\n");
}

}  // namespace dl

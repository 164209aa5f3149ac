#include "monitor/library_commands.h"

#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {

bool SendUnlearn(const ComLine& line) {
  Console& console = line.console;
  console.Printf("Performing unlearn command.\n");
  SendString(line, "unlearn\r\n");
  if (WaitForKeywords(line, {"Resetting learned"}, kUnlearnLimitMs) != 0) {
    SendString(line, "\r\n\r\n");
    console.Printf("Timed out, did not get expected unlearn response.\n");
    return false;
  }
  console.Printf("Got expected unlearn response.\n");
  SkipLine(line);
  if (WaitForKeywords(line, {"MONITOR>"}, kUnlearnLimitMs) != 0) {
    // No line end: whatever is printed next finishes this line.
    console.Printf("Timed out - did not get Monitor keyword.");
  } else {
    SendString(line, "\r\n\r\n");
  }
  return true;
}

int Unlearn(const ComLine& line) {
  return SendUnlearn(line) ? 0 : 1;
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

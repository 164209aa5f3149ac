#include "monitor/library_info.h"

#include "console/visible_text.h"
#include "serial/keywords.h"
#include "serial/receive.h"
#include "serial/wait_bounds.h"

namespace dl {

namespace {

// The monitor's texts end at a NUL, whatever the line brings after it.
std::string UpToFirstNul(std::string text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
  return text;
}

// The serial number as it stands behind "Serial Number:": blanks skipped, then everything up to
// the next blank, 14 characters at most. False when the line fell silent first (`serialNumber`
// is then empty); otherwise the rest of its line is skipped and SkipLine's result returned in
// `skip`.
bool ReadSerialNumber(const ComLine& line, std::string& serialNumber, ReadResult& skip) {
  char c = 0;
  if (SkipBlanks(line, c) != ReadResult::kOk) return false;
  std::string text(1, c);
  while (text.size() < kSerialNumberMax) {
    if (ReadChar(line, c) != ReadResult::kOk) return false;  // only a number that came whole
    if (IsLineBlank(c)) break;
    text += c;
  }
  serialNumber = UpToFirstNul(std::move(text));
  skip = SkipLine(line);
  return true;
}

// The two characters behind "DISPLAY:" and "0x". False when the exchange broke off.
bool ReadPrefix(const ComLine& line, std::string& prefix, ReadResult& skip) {
  Console& console = line.console;
  if (WaitForKeywords(line, {"DISPLAY:"}, kVersionReplyLimitMs, kVersionReplyTalkLimit) != 0) {
    console.Printf("Timed out - did not get Personality.\n");
    return false;
  }
  SendString(line, "\r\n\r\n");
  if (WaitForKeywords(line, {"0x"}, kVersionReplyLimitMs, kVersionReplyTalkLimit) != 0) {
    console.Printf("Timed out - did not get 0x keyword.\n");
    return false;
  }
  SendString(line, "\r\n\r\n");
  char first = 0;
  char second = 0;
  if (ReadChar(line, first) != ReadResult::kOk || ReadChar(line, second) != ReadResult::kOk)
    return false;
  prefix = UpToFirstNul({first, second});
  skip = SkipLine(line);
  return true;
}

// A monitor without "ver" names the serial number when asked for its error log. False when it
// did not answer.
bool AskForErrorLog(const ComLine& line) {
  if (WaitForKeywords(line, {"MONITOR>"}, kVersionReplyLimitMs, kVersionReplyTalkLimit) != 0) {
    line.console.Printf("Timed out - did not get Monitor keyword.\n");
    return false;
  }
  SendString(line, "\r\n\r\n");
  line.console.Printf("Got Monitor keyword.\n");
  SendString(line, "perr\r\n");
  if (WaitForKeywords(line, {"Serial Number:"}, kVersionReplyLimitMs, kVersionReplyTalkLimit) != 0)
    return false;
  SendString(line, "\r\n\r\n");
  return true;
}

// The last five characters of the serial number read as a decimal number: an optional sign,
// then digits up to the first other character; 0 when no digit comes first.
long SerialNumberTail(const std::string& serialNumber) {
  const std::string tail = serialNumber.substr(serialNumber.size() - 5);
  std::size_t at = 0;
  bool negative = false;
  if (at < tail.size() && (tail[at] == '+' || tail[at] == '-')) negative = tail[at++] == '-';
  long value = 0;
  while (at < tail.size() && tail[at] >= '0' && tail[at] <= '9')
    value = value * 10 + (tail[at++] - '0');
  return negative ? -value : value;
}

}  // namespace

void QueryVersion(const ComLine& line, std::string& serialNumber, std::string& prefix) {
  SendString(line, "ver\r\n");
  bool prefixFollows = false;
  switch (WaitForKeywords(line, {"Serial Number:", "Unknown command:"}, kVersionReplyLimitMs,
                          kVersionReplyTalkLimit)) {
    case 0:
      SendString(line, "\r\n\r\n");
      prefixFollows = true;
      break;
    case 1:
      if (!AskForErrorLog(line)) return;
      break;
    default:
      return;
  }
  ReadResult skip = ReadResult::kOk;
  if (!ReadSerialNumber(line, serialNumber, skip)) return;
  if (prefixFollows && !ReadPrefix(line, prefix, skip)) return;
  if (skip != ReadResult::kOk) return;  // the line went quiet: no prompt is coming either
  if (WaitForKeywords(line, {"MONITOR>"}, kVersionReplyLimitMs, kVersionReplyTalkLimit) != 0) {
    line.console.Printf("Timed out - did not get Monitor keyword.\n");
  } else {
    SendString(line, "\r\n\r\n");
  }
}

UnlearnReason DecideUnlearn(Console& console, const std::string& serialNumber,
                            const std::string& prefix, UnlearnState& state) {
  using enum UnlearnState;
  // An empty serial number decides nothing; a prefix (one read behind a serial number that a NUL
  // emptied) still does.
  UnlearnReason reason = UnlearnReason::kNoSerialNumber;
  if (serialNumber.size() >= 5) {
    const long tail = SerialNumberTail(serialNumber);
    reason = UnlearnReason::kNoNumberInSerial;
    if (tail > kUnlearnSerialThreshold) {
      state = UNLEARN_NOT_REQUIRED;
      reason = UnlearnReason::kSerialAboveThreshold;
    } else if (tail != 0) {
      state = UNLEARN_UNDECIDED;
      reason = UnlearnReason::kSerialUpToThreshold;
    }
  } else if (!serialNumber.empty()) {
    console.Printf("Invalid serial number %s\n", VisibleText(serialNumber).c_str());
    state = UNLEARN_BAD_SERIAL;
    reason = UnlearnReason::kShortSerialNumber;
  }
  if (prefix == "10" && state == UNLEARN_UNDECIDED) {
    state = UNLEARN_REQUIRED;
    reason = UnlearnReason::kPrefix10;
  } else if (!prefix.empty() && prefix != "10" && prefix != "B0") {
    state = UNLEARN_NOT_REQUIRED;
    reason = UnlearnReason::kOtherPrefix;
  }
  return reason;
}

LibraryInfo GetLibraryInfo(const ComLine& line, std::string& serialNumber, std::string& prefix,
                           UnlearnState& state) {
  serialNumber.clear();
  prefix.clear();
  QueryVersion(line, serialNumber, prefix);
  DecideUnlearn(line.console, serialNumber, prefix, state);
  if (!prefix.empty()) return LibraryInfo::kWithPrefix;
  return serialNumber.empty() ? LibraryInfo::kNoSerial : LibraryInfo::kSerialOnly;
}

UnlearnState SettleUnlearn(UnlearnState state, std::uint16_t libraryIdentity) {
  using enum UnlearnState;
  if (state != UNLEARN_UNDECIDED) return state;
  return libraryIdentity == kUnlearnIdentity ? UNLEARN_REQUIRED : UNLEARN_NOT_REQUIRED;
}

}  // namespace dl

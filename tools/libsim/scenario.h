// What one run of the simulated library looks like: which boards answer, what they hold, how
// their monitors talk, and which faults they show. Built from "key value..." lines, the same in a
// scenario file and on libsim's command line (--set); ScenarioHelp() lists every key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board_id.h"

namespace dl::sim {

struct CodeSetup {
  std::string version;  // 9 characters (shorter texts end in NULs)
  std::uint16_t personality = 0xFFFF;
};

struct BoardSetup {
  BoardId id;
  bool present = true;
  CodeSetup application;
  CodeSetup boot;
};

// How a board uses the send-checksum requests while it pulls an image.
enum class ChecksumUse {
  kAfterBlock,   // bytes of a block, then the checksum of the same block
  kBeforeBlock,  // checksum of a block first, then its bytes
  kWholeImage,   // all blocks, then one checksum from offset 0 over the whole image
  kNone,         // no checksums at all
};

// What the library says when the line is connected to a board that is not there.
enum class AbsentReply {
  kRefuse,  // a line holding ">CO 0" after absentMs
  kSilent,  // nothing at all
};

enum class MainConnectFault {
  kNone,
  kUntilReboot,  // the main board ignores its connect command until the library has rebooted
  kAlways,
};

struct Scenario {
  Scenario();  // a library with main, display, picker and six drive sleds

  std::vector<BoardSetup> boards;  // one entry per slot of AllBoardSlots()
  std::string serialNumber = "LS0012345";
  std::string prefix = "10";  // the display's two-character personality prefix in "ver"

  // Monitor manners.
  bool hasVer = true;  // false: "ver" is an unknown command and "perr" gives the serial number
  bool echo = true;    // echo what the host types (the prompt then precedes ">CO 0", ">RB", ">WF")
  std::string prompt = "MONITOR>";
  bool upperHex = false;  // hexadecimal in replies and requests in upper case
  std::uint32_t replyDelayMs = 0;

  // Routing and restarts.
  std::uint32_t rebootMs = 3000;  // from the reboot command to "ALIVE"
  std::uint32_t chatterMs = 0;    // a line of boot chatter this often while booting; 0: none
  std::uint32_t absentMs = 200;   // how long the library tries an absent board
  AbsentReply absentReply = AbsentReply::kRefuse;

  // Downloads.
  std::uint32_t blockSize = 0x400;
  std::optional<std::uint32_t> imageLength;  // the board knows the image size; otherwise it asks
                                             // until a block comes back empty
  ChecksumUse checksum = ChecksumUse::kAfterBlock;
  std::uint32_t retries = 3;            // asking again for one block (or image), then giving up
  std::uint32_t replyTimeoutMs = 5000;  // quiet line after a request: ask again
  std::uint32_t hashes = 0;             // '#' characters sent after each block taken
  bool lowerCase = false;               // requests and end marker in lower case
  bool tabs = false;                    // tabs instead of spaces between the fields of requests

  // The line.
  bool throttle = false;  // 38400 bit/s, ten bits a byte, in both directions

  // Faults.
  std::optional<std::uint32_t> silentAfterRequests;  // a download goes quiet after N requests
  std::uint32_t silentAttempts = 0;                  // ...in the first K downloads; 0: in every one
  std::optional<std::uint32_t> wrongLetterAt;        // the Nth request names another board letter
  std::optional<std::uint32_t> wrongNumberAt;        // the Nth request names another board number
  MainConnectFault mainNoConnect = MainConnectFault::kNone;
  bool rebootNeverGreets = false;       // after a reboot: chatter (if any) but never "ALIVE"
  std::uint32_t garbageEvery = 0;       // a line of noise before every Nth reply or request
  std::uint32_t dropToHostEvery = 0;    // every Nth byte to the host is lost on the line
  std::uint32_t dropFromHostEvery = 0;  // every Nth byte from the host is lost on the line

  BoardSetup* Find(BoardId id);
  const BoardSetup* Find(BoardId id) const;
};

// Applies one line. Blank lines and lines starting with '#' change nothing. Returns an error text
// for people, or an empty text.
std::string ApplyScenarioLine(Scenario& scenario, std::string_view line);
// Applies every line of a file's text; the error names the line number.
std::string ApplyScenarioText(Scenario& scenario, std::string_view text);
// The keys, one per line, for --help.
std::string_view ScenarioHelp();

}  // namespace dl::sim

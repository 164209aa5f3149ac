// What one run of the simulated library looks like: which boards answer, what they hold, how
// their monitors talk, and which faults they show. Built from "key value..." lines, the same in a
// scenario file and on libsim's command line (--set); ScenarioHelp() lists every key.
#pragma once

#include <cstdint>
#include <map>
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

// When a memory fault strikes: at every such command, at the board's Nth such command (counted
// from 1 over the run), or at every such command for one address.
struct FaultWhen {
  enum class Kind { kAlways, kNth, kAt };
  Kind kind = Kind::kAlways;
  std::uint32_t value = 0;  // N, or the address

  bool Matches(std::uint32_t nth, std::uint32_t address) const {
    return kind == Kind::kAlways || (kind == Kind::kNth && nth == value) ||
           (kind == Kind::kAt && address == value);
  }
};

// A board's monitor failing one memory command ("RB" or "WF").
struct MemoryFault {
  enum class Kind {
    kReadWrongEcho,    // the address echoed with a read is not the one asked for
    kReadSilent,       // a read gets no reply at all, not even the prompt
    kReadBabble,       // text without any keyword for `ms` instead of echo and reply; the prompt
    kReadBabbleValue,  // ">RB" and the address, text for `ms`, then the value
    kWriteSilent,      // a write gets no reply at all and is not done
    kWriteIgnored,     // a write is acknowledged as usual, but the byte stays as it was
    kWriteUnanswered,  // a write is done, but its reply is lost: nothing comes back
  };
  Kind kind = Kind::kReadWrongEcho;
  FaultWhen when;
  std::uint32_t ms = 0;  // how long a babble lasts
};

// What goes wrong with one board only. The request numbers count the requests of one download
// (from 1, also requests asked again); "download" is one download command.
struct BoardFaults {
  std::optional<std::uint32_t> silentAfterRequests;  // goes quiet after N requests...
  std::uint32_t silentAttempts = 0;                  // ...in its first K downloads; 0: every one
  std::optional<std::uint32_t> wrongLetterAt;        // the Nth request names another letter
  std::optional<std::uint32_t> wrongNumberAt;        // the Nth request names another number
  std::optional<std::uint32_t> hangUpAfter;          // the line is closed after the Nth request
  std::optional<std::uint32_t> beyondEndAt;          // the Nth request asks past the image end
  std::uint32_t beyondEndOffset = 0x01000000;        // ...at this offset
  std::optional<std::uint32_t> repeatAt;    // the Nth request asks again what request N - 1 asked
  std::optional<std::uint32_t> repeatFrom;  // ...and so does every request from the Nth on
  std::optional<std::uint32_t> hashesFrom;  // once N requests are answered: '#' for ever
  std::optional<std::uint32_t> connectBabbleMs;  // after its connect: babble this long, then ALIVE
  std::vector<MemoryFault> memory;               // the first that matches a command strikes
};

struct BoardSetup {
  BoardId id;
  bool present = true;
  CodeSetup application;
  CodeSetup boot;
  std::optional<std::uint32_t> blockSize;  // its own block size instead of the library's
  BoardFaults faults;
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

// When the version query ("ver", and "perr" after it) goes unanswered.
enum class VerSilence {
  kNever,
  kAlways,
  kUntilRun,   // until the Run command ("RU") has been received
  kFirstAsks,  // for the first verSilentAsks queries
};

// How the "ver" reply is cut short.
enum class VerReply {
  kFull,
  kNoDisplay,  // no "DISPLAY:" line
  kNo0x,       // "DISPLAY:" without the "0x" in front of the prefix
};

enum class UnlearnReply {
  kFull,
  kSilent,    // no reply at all, and nothing is unlearned
  kNoPrompt,  // "Resetting learned..." but no prompt after it
};

enum class MainConnectFault {
  kNone,
  kUntilReboot,  // the main board ignores its connect command until the library has rebooted
  kAfterRun,     // ... once the Run command has come, until the library reboots (back at work)
  kAlways,
};

struct Scenario {
  Scenario();  // a library with main, display, picker and six drive sleds

  std::vector<BoardSetup> boards;  // one entry per slot of AllBoardSlots()
  std::string serialNumber = "LS0012345";
  std::string prefix = "10";  // the display's two-character personality prefix in "ver"

  // Monitor manners.
  bool hasVer = true;  // false: "ver" is an unknown command and "perr" gives the serial number
  // Commands not in the exact form the host sends (byte for byte, CR LF included) are answered as
  // unknown commands and counted as malformed. Empty lines are always fine.
  bool strict = true;
  bool echo = true;  // echo what the host types (the prompt then precedes ">CO 0", ">RB", ">WF")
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
  // Lines and requests a host's token reader must cope with.
  std::uint32_t oddLinesEvery = 0;  // before every Nth request a line to drop (">CO 0", "ST...")
  std::uint32_t hashPrefix = 0;     // '#' characters in front of each request, on its line
  bool shortHex = false;            // request numbers without leading zeros
  bool strayAfterCount = false;     // a stray character right behind the count digits

  // The line.
  bool throttle = false;  // 38400 bit/s, ten bits a byte, in both directions

  // Faults of every board's downloads. A board's own fault of the same kind (BoardFaults) takes
  // the place of the library's.
  std::optional<std::uint32_t> silentAfterRequests;  // a download goes quiet after N requests
  std::uint32_t silentAttempts = 0;  // ...in the library's first K downloads; 0: in every one
  std::optional<std::uint32_t> wrongLetterAt;  // the Nth request names another board letter
  std::optional<std::uint32_t> wrongNumberAt;  // the Nth request names another board number

  // Faults of the library's own monitor and of the line.
  MainConnectFault mainNoConnect = MainConnectFault::kNone;
  bool rebootNeverGreets = false;       // after a reboot: chatter (if any) but never "ALIVE"
  std::uint32_t garbageEvery = 0;       // a line of noise before every Nth reply or request
  std::uint32_t dropToHostEvery = 0;    // every Nth byte to the host is lost on the line
  std::uint32_t dropFromHostEvery = 0;  // every Nth byte from the host is lost on the line
  VerSilence verSilence = VerSilence::kNever;
  std::uint32_t verSilentAsks = 0;  // for VerSilence::kFirstAsks
  VerReply verReply = VerReply::kFull;
  UnlearnReply unlearnReply = UnlearnReply::kFull;
  std::uint32_t babbleGapMs = 1000;  // a babbling monitor says a line this often; 0: as fast as
                                     // the line takes them
  // Commands (their word in upper case) a monitor answers only after babbling this many ms, or
  // never (no value: it babbles for ever).
  std::map<std::string, std::optional<std::uint32_t>> babbleOn;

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
// Every key ApplyScenarioLine knows.
std::vector<std::string_view> ScenarioKeys();

}  // namespace dl::sim

#include "update/update_board.h"

#include <array>
#include <optional>
#include <string>

#include "monitor/board_connect.h"
#include "monitor/board_identity.h"
#include "monitor/memory_commands.h"
#include "serial/receive.h"
#include "serial/wire_trace.h"
#include "update/download_exchange.h"
#include "update/personality_messages.h"
#include "update/version_match.h"

namespace dl {

namespace {

using enum UpdateResult;

// A drive sled that holds this personality keeps it, whatever the request says.
constexpr std::uint16_t kKeptSledPersonality = 0xF5FF;

struct AddressRange {
  std::uint32_t lowest;
  std::uint32_t highest;
};

// Where a board of this letter keeps its application version text; none for other letters.
std::optional<AddressRange> ApplicationVersionRange(char letter) {
  if (letter == 'M' || letter == 'D') return AddressRange{0x10120, 0x7FFFE};
  if (letter == 'P' || letter == 'S') return AddressRange{0x4120, 0x1FFFE};
  return std::nullopt;
}

// True once the program has been asked to stop: what fails from then on failed for that reason.
bool Stopped(const ComLine& line) {
  return line.clock.StopSignal() != 0;
}

// What the board's version texts say of the image.
enum class VersionCheck { kCurrent, kRequired, kUnreadable };

// Asks the board for its version texts and compares the one of `area` with `revision`.
VersionCheck CheckBoardVersion(const ComLine& line, CodeArea area, std::string_view revision) {
  line.console.Printf("Verifying download required...");
  std::string bootText;
  std::string applicationText;
  if (ReadVersionTexts(line, bootText, applicationText) != MemRead::kOk) {
    line.console.Printf("  could not read the board's version.\n");
    return VersionCheck::kUnreadable;
  }
  const std::string& current = area == CodeArea::CODE_AREA_BOOT ? bootText : applicationText;
  if (VersionMatchesRevision(current, revision)) {
    line.console.Printf("  not required; skipping.\n");
    return VersionCheck::kCurrent;
  }
  line.console.Printf("  required!\n");
  return VersionCheck::kRequired;
}

// The download command and the board's requests, with the one restart of a download that stalls.
UpdateResult RunDownload(const ComLine& line, BoardSlot slot, const BoardImage& image,
                         std::uint16_t blockSize) {
  const std::array<char, 2> board = BoardWireName(slot.type, slot.number);
  const std::string_view word =
      image.area == CodeArea::CODE_AREA_BOOT ? "DB" : GetDownloadCode(slot.type);
  const std::string command =
      Format("%.*s %c%c %08lx \r\n", static_cast<int>(word.size()), word.data(), board[0], board[1],
             static_cast<unsigned long>(image.loadAddress));
  std::uint16_t retries = 0;
  for (;;) {
    SendString(line, command);
    switch (ServeDownloadRequests(line, word, slot, image.bytes, blockSize)) {
      case ExchangeEnd::kComplete:
        return UPDATE_OK;
      case ExchangeEnd::kWrongBoard:
      case ExchangeEnd::kWrongNumber:
        return UPDATE_ERROR;
      case ExchangeEnd::kStalled: {
        // A read that a request to stop ended is no stall: nothing is retried, and the trace
        // tells nothing that did not happen.
        if (Stopped(line)) return UPDATE_INTERRUPTED;
        // The trace says which attempt stalled and what came of it.
        const std::string label = "board=" + std::string(1, board[0]) +
                                  (slot.number != 0 ? std::to_string(slot.number) : "");
        TraceEvent(line.trace, "download-stalled",
                   label + " attempt=" + std::to_string(retries + 1));
        if (RetryOnce(line, retries) == Retry::kUsedUp) {
          TraceEvent(line.trace, "download-failed", label);
          line.console.Printf("Update Board %c%d failed.\n", board[0], slot.number);
          return UPDATE_FAILED;
        }
        if (Stopped(line)) return UPDATE_INTERRUPTED;  // during the pause: no restart
        TraceEvent(line.trace, "download-restart", label);
        break;  // the board starts asking afresh
      }
    }
  }
}

// After boot code: the library restarts, the board is connected again, and the old application's
// version is spoiled. The restart ends every routing; `connected` says whether the board is
// connected again.
UpdateResult AfterBootCode(const ComLine& line, BoardSlot board, bool& connected) {
  const char letter = BoardWireName(board.type, board.number)[0];
  connected = false;
  if (!RebootAndWaitAlive(line)) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    line.console.Printf("Error attaching to library\n");
    return UPDATE_ERROR;
  }
  if (ConnectBoard(line, board.type, board.number, kShortConnectLimitMs) != ConnectAnswer::kAlive) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    line.console.Printf("After auto-reboot, failed to connect to board %c%d.\n", letter,
                        board.number);
    return UPDATE_ERROR;
  }
  connected = true;
  if (ClearVersion(line, CodeArea::CODE_AREA_APPLICATION, letter) != ClearVersionResult::kOk)
    return UPDATE_ERROR;
  return UPDATE_OK;
}

// Writes the personality after the download and reads it back. UPDATE_OK when the board echoed
// both writes and holds the value; otherwise UPDATE_ERROR after a message that says what it
// holds. A board whose personality address cannot be read again is left as it is.
UpdateResult WriteAndConfirmPersonality(const ComLine& line, CodeArea area, BoardSlot board,
                                        std::uint16_t value) {
  Console& console = line.console;
  const char letter = BoardWireName(board.type, board.number)[0];
  const PersonalityWrite written = WritePersonality(line, area, value);
  if (written == PersonalityWrite::kUnreachable) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    SayPersonalityUnreachable(console, letter, board.number);
    return UPDATE_ERROR;
  }
  std::uint16_t found = 0;
  const MemRead readBack = ReadPersonality(line, area, found);
  if (Stopped(line)) return UPDATE_INTERRUPTED;
  const bool echoed = written == PersonalityWrite::kEchoed;
  if (readBack != MemRead::kOk) {
    SayPersonalityUnconfirmed(console, letter, board.number, value);
    return UPDATE_ERROR;
  }
  if (!echoed || found != value) {
    SayPersonalityNotTaken(console, letter, board.number, value, found, echoed);
    return UPDATE_ERROR;
  }
  return UPDATE_OK;
}

// Everything UpdateBoard does once the board greeted. `connected` is cleared when the library's
// restart after boot code ended the routing and the board did not greet again.
UpdateResult UpdateConnectedBoard(const ComLine& line, BoardSlot board, const BoardImage& image,
                                  const UpdatePlan& plan, bool& connected) {
  Console& console = line.console;
  const char letter = BoardWireName(board.type, board.number)[0];
  std::uint16_t current = 0;
  if (ReadPersonality(line, image.area, current) != MemRead::kOk) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    SayPersonalityUnreadable(console, letter, board.number);
    return UPDATE_ERROR;
  }
  console.Printf("Board personality = 0x%X\n", static_cast<unsigned>(current));
  std::optional<std::uint16_t> personality = plan.newPersonality;
  // The sled's own rule, for this sled only.
  if (board.type == BOARD_DRIVE_SLED && current == kKeptSledPersonality && personality)
    personality = kKeptSledPersonality;

  if (plan.skipIfRevision) {
    switch (CheckBoardVersion(line, image.area, *plan.skipIfRevision)) {
      case VersionCheck::kCurrent:
        return UPDATE_NOT_NEEDED;
      case VersionCheck::kUnreadable:
        if (Stopped(line)) return UPDATE_INTERRUPTED;
        console.Printf(
            "Error: Could not read the version texts of board %c%d; nothing is written to it.\n",
            letter, board.number);
        return UPDATE_ERROR;
      case VersionCheck::kRequired:
        break;
    }
  }

  if (const UpdateResult sent = RunDownload(line, board, image, plan.blockSize); sent != UPDATE_OK)
    return sent;
  if (image.area == CodeArea::CODE_AREA_BOOT) {
    if (const UpdateResult back = AfterBootCode(line, board, connected); back != UPDATE_OK)
      return back;
  }

  if (personality) {
    console.Printf("Updating personality to 0x%X\n", static_cast<unsigned>(*personality));
  } else {
    console.Printf("Preserving current personality.\n");
  }
  return WriteAndConfirmPersonality(line, image.area, board, personality.value_or(current));
}

}  // namespace

ClearVersionResult ClearVersion(const ComLine& line, CodeArea area, char letter) {
  std::uint32_t address = 0;
  if (GetVersionAddress(line, area, address) != MemRead::kOk) {
    line.console.Printf(
        "ClearVersion: could not read the version address of board %c; nothing is written to "
        "it.\n",
        letter);
    return ClearVersionResult::kFailed;
  }
  line.console.Printf("ClearVersion: after GetVersionAddress vp=%lx\n",
                      static_cast<unsigned long>(address));
  // Only application code is cleared.
  if (area == CodeArea::CODE_AREA_BOOT) return ClearVersionResult::kOk;
  const std::optional<AddressRange> range = ApplicationVersionRange(letter);
  if (!range || address < range->lowest || address > range->highest) return ClearVersionResult::kOk;
  line.console.Printf("Clearing old application code.\n");
  const std::uint32_t cleared = address + 4;
  const bool echoed = WriteMemByte(line, cleared, 0) == MemWrite::kEchoed;
  std::uint8_t found = 0;
  if (ReadMemByte(line, cleared, found) != MemRead::kOk) {
    line.console.Printf(
        "Error: Could not read the application version of board %c back at 0x%lx after clearing "
        "it; it is not confirmed.\n",
        letter, static_cast<unsigned long>(cleared));
    return ClearVersionResult::kFailed;
  }
  if (!echoed || found != 0) {
    line.console.Printf(
        "Error: Board %c did not %s the clearing of its application version: 0x0 was written at "
        "0x%lx, 0x%X was found.\n",
        letter, echoed ? "keep" : "confirm", static_cast<unsigned long>(cleared),
        static_cast<unsigned>(found));
    return ClearVersionResult::kFailed;
  }
  return ClearVersionResult::kOk;
}

UpdateResult UpdateBoard(const ComLine& line, BoardSlot board, const BoardImage& image,
                         const UpdatePlan& plan) {
  Console& console = line.console;
  const char letter = BoardWireName(board.type, board.number)[0];
  const ConnectAnswer answer = ConnectBoard(line, board.type, board.number, kConnectLimitMs);
  UpdateResult result = UPDATE_NO_CONNECT;
  if (answer == ConnectAnswer::kAlive) {
    bool connected = true;
    result = UpdateConnectedBoard(line, board, image, plan, connected);
    // However the board's update ended, the line leaves it: the next board's connect, "SS 0" and
    // the Run command are for the library, never for a board that may hold part of an image.
    // Once the program is asked to stop, nothing more is sent.
    if (connected && !Stopped(line)) DisconnectBoard(line, kDisconnectLimitMs);
  } else if (!Stopped(line)) {
    console.Printf("Cannot connect to board %c%d.\n", letter, board.number);
    return answer == ConnectAnswer::kRefused ? UPDATE_NOT_PRESENT : UPDATE_NO_CONNECT;
  }
  if (result != UPDATE_OK && result != UPDATE_NOT_NEEDED && Stopped(line)) {
    console.Printf("Update Board %c%d interrupted.\n", letter, board.number);
    return UPDATE_INTERRUPTED;
  }
  return result;
}

}  // namespace dl

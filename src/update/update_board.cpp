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
#include "update/unreadable_board.h"
#include "update/version_match.h"

namespace dl {

namespace {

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

// Asks the board for its version texts. True when the download can be skipped; `failed` is set
// when the texts could not be read.
bool BoardIsCurrent(const ComLine& line, CodeArea area, std::string_view revision, bool& failed) {
  line.console.Printf("Verifying download required...");
  std::string bootText;
  std::string applicationText;
  if (ReadVersionTexts(line, bootText, applicationText) != MEM_READ_OK) {
    line.console.Printf("  could not read the board's version.\n");
    failed = true;
    return false;
  }
  const std::string& current = area == CODE_AREA_BOOT ? bootText : applicationText;
  if (VersionMatchesRevision(current, revision)) {
    line.console.Printf("  not required; skipping.\n");
    return true;
  }
  line.console.Printf("  required!\n");
  return false;
}

// The download command and the board's requests, with the one restart of a download that stalls.
unsigned RunDownload(const ComLine& line, std::string_view word, BoardTypeId type,
                     std::uint8_t number, std::span<const std::uint8_t> image,
                     std::uint32_t loadAddress, std::uint16_t blockSize) {
  const std::array<char, 2> board = BoardWireName(type, number);
  const std::string command =
      Format("%.*s %c%c %08lx \r\n", static_cast<int>(word.size()), word.data(), board[0], board[1],
             static_cast<unsigned long>(loadAddress));
  std::uint16_t retries = 0;
  for (;;) {
    SendString(line, command);
    switch (ServeDownloadRequests(line, word, type, number, image, blockSize)) {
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
        const std::string label =
            "board=" + std::string(1, board[0]) + (number != 0 ? std::to_string(number) : "");
        TraceEvent(line.trace, "download-stalled",
                   label + " attempt=" + std::to_string(retries + 1));
        if (RetryOnce(line, retries) == RETRY_USED_UP) {
          TraceEvent(line.trace, "download-failed", label);
          line.console.Printf("Update Board %c%d failed.\n", board[0], number);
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
unsigned AfterBootCode(const ComLine& line, BoardTypeId type, std::uint8_t number,
                       bool& connected) {
  const char letter = BoardWireName(type, number)[0];
  connected = false;
  if (!RebootAndWaitAlive(line)) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    line.console.Printf("Error attaching to library\n");
    return UPDATE_ERROR;
  }
  if (!ConnectBoard(line, type, number, kShortConnectLimitMs)) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    line.console.Printf("After auto-reboot, failed to connect to board %c%d.\n", letter, number);
    return UPDATE_ERROR;
  }
  connected = true;
  if (ClearVersion(line, CODE_AREA_APPLICATION, letter) != CLEAR_VERSION_OK) return UPDATE_ERROR;
  return UPDATE_OK;
}

// Writes the personality after the download and reads it back. UPDATE_OK when the board echoed
// both writes and holds the value; otherwise UPDATE_ERROR after a message that says what it
// holds. A board whose personality address cannot be read again is left as it is.
unsigned WriteAndConfirmPersonality(const ComLine& line, CodeArea area, char letter,
                                    std::uint8_t number, std::uint16_t value) {
  Console& console = line.console;
  const int written = WritePersonality(line, area, value);
  if (written == PERSONALITY_WRITE_UNREACHABLE) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    SayPersonalityUnreachable(console, letter, number);
    return UPDATE_ERROR;
  }
  std::uint16_t found = 0;
  const int readBack = ReadPersonality(line, area, found);
  if (Stopped(line)) return UPDATE_INTERRUPTED;
  const bool echoed = written == PERSONALITY_WRITE_OK;
  if (readBack != MEM_READ_OK) {
    SayPersonalityUnconfirmed(console, letter, number, value);
    return UPDATE_ERROR;
  }
  if (!echoed || found != value) {
    SayPersonalityNotTaken(console, letter, number, value, found, echoed);
    return UPDATE_ERROR;
  }
  return UPDATE_OK;
}

// Everything UpdateBoard does once the board greeted. `connected` is cleared when the library's
// restart after boot code ended the routing and the board did not greet again.
unsigned UpdateConnectedBoard(const ComLine& line, CodeArea area, BoardTypeId type,
                              std::uint8_t number, std::span<const std::uint8_t> image,
                              std::uint32_t loadAddress, bool personalityUpdate,
                              std::optional<std::uint16_t> personality, bool verify,
                              std::string_view revision, std::uint16_t blockSize, bool& connected) {
  Console& console = line.console;
  const char letter = BoardWireName(type, number)[0];
  std::uint16_t current = 0;
  if (ReadPersonality(line, area, current) != MEM_READ_OK) {
    if (Stopped(line)) return UPDATE_INTERRUPTED;
    SayPersonalityUnreadable(console, letter, number);
    return UPDATE_ERROR;
  }
  console.Printf("Board personality = 0x%X\n", static_cast<unsigned>(current));
  // The sled's own rule, for this sled only.
  if (type == BOARD_DRIVE_SLED && current == kKeptSledPersonality && personality)
    personality = kKeptSledPersonality;

  if (verify) {
    bool unreadable = false;
    if (BoardIsCurrent(line, area, revision, unreadable)) return UPDATE_NOT_NEEDED;
    if (unreadable) {
      if (Stopped(line)) return UPDATE_INTERRUPTED;
      console.Printf(
          "Error: Could not read the version texts of board %c%d; nothing is written to it.\n",
          letter, number);
      return UPDATE_ERROR;
    }
  }

  const std::string_view word = area == CODE_AREA_BOOT ? "DB" : GetDownloadCode(type);
  if (const unsigned sent = RunDownload(line, word, type, number, image, loadAddress, blockSize);
      sent != UPDATE_OK)
    return sent;
  if (area == CODE_AREA_BOOT) {
    if (const unsigned back = AfterBootCode(line, type, number, connected); back != UPDATE_OK)
      return back;
  }

  std::uint16_t value = current;
  if (personalityUpdate && personality) {
    value = *personality;
    console.Printf("Updating personality to 0x%X\n", static_cast<unsigned>(value));
  } else {
    console.Printf("Preserving current personality.\n");
  }
  return WriteAndConfirmPersonality(line, area, letter, number, value);
}

}  // namespace

int ClearVersion(const ComLine& line, CodeArea area, char letter) {
  std::uint32_t address = 0;
  if (GetVersionAddress(line, area, address) != MEM_READ_OK) {
    line.console.Printf(
        "ClearVersion: could not read the version address of board %c; nothing is written to "
        "it.\n",
        letter);
    return CLEAR_VERSION_FAILED;
  }
  line.console.Printf("ClearVersion: after GetVersionAddress vp=%lx\n",
                      static_cast<unsigned long>(address));
  if (area == CODE_AREA_BOOT) return CLEAR_VERSION_OK;  // only application code is cleared
  const std::optional<AddressRange> range = ApplicationVersionRange(letter);
  if (!range || address < range->lowest || address > range->highest) return CLEAR_VERSION_OK;
  line.console.Printf("Clearing old application code.\n");
  const std::uint32_t cleared = address + 4;
  const bool echoed = WriteMemByte(line, cleared, 0) == MEM_WRITE_OK;
  std::uint8_t found = 0;
  if (ReadMemByte(line, cleared, found) != MEM_READ_OK) {
    line.console.Printf(
        "Error: Could not read the application version of board %c back at 0x%lx after clearing "
        "it; it is not confirmed.\n",
        letter, static_cast<unsigned long>(cleared));
    return CLEAR_VERSION_FAILED;
  }
  if (!echoed || found != 0) {
    line.console.Printf(
        "Error: Board %c did not %s the clearing of its application version: 0x0 was written at "
        "0x%lx, 0x%X was found.\n",
        letter, echoed ? "keep" : "confirm", static_cast<unsigned long>(cleared),
        static_cast<unsigned>(found));
    return CLEAR_VERSION_FAILED;
  }
  return CLEAR_VERSION_OK;
}

unsigned UpdateBoard(const ComLine& line, CodeArea area, BoardTypeId type, std::uint8_t number,
                     std::span<const std::uint8_t> image, std::uint32_t loadAddress,
                     bool personalityUpdate, std::optional<std::uint16_t> personality, bool verify,
                     std::string_view revision, std::uint16_t blockSize) {
  Console& console = line.console;
  const char letter = BoardWireName(type, number)[0];
  const ConnectAnswer answer = ConnectToBoard(line, type, number, kConnectLimitMs);
  unsigned result = UPDATE_NO_CONNECT;
  if (answer == ConnectAnswer::kAlive) {
    bool connected = true;
    result = UpdateConnectedBoard(line, area, type, number, image, loadAddress, personalityUpdate,
                                  personality, verify, revision, blockSize, connected);
    // However the board's update ended, the line leaves it: the next board's connect, "SS 0" and
    // the Run command are for the library, never for a board that may hold part of an image.
    // Once the program is asked to stop, nothing more is sent.
    if (connected && !Stopped(line)) DisconnectBoard(line, kDisconnectLimitMs);
  } else if (!Stopped(line)) {
    console.Printf("Cannot connect to board %c%d.\n", letter, number);
    return answer == ConnectAnswer::kRefused ? UPDATE_NOT_PRESENT : UPDATE_NO_CONNECT;
  }
  if (result != UPDATE_OK && result != UPDATE_NOT_NEEDED && Stopped(line)) {
    console.Printf("Update Board %c%d interrupted.\n", letter, number);
    return UPDATE_INTERRUPTED;
  }
  return result;
}

}  // namespace dl

/*
 * Gives a board a personality without a download. ChangePersonality names the board on the
 * console, connects to it and reads its current application-area personality. Only when that value
 * equals kUnsetPersonality does it hand off to WriteAndConfirm, which writes the value and reads
 * it back. Every outcome after a successful connect passes through DisconnectBoard, whether the
 * read failed, the write failed or the board already held a value. The result is kChanged only
 * when the value read back equals the one requested.
 */
#include "update/personality_change.h"

#include "monitor/board_connect.h"
#include "monitor/board_identity.h"
#include "update/personality_messages.h"

namespace dl {

namespace {

// Writes the value into a board whose personality is unset and reads it back. True when it took.
bool WriteAndConfirm(const ComLine& line, char letter, std::uint8_t number,
                     std::uint16_t personality) {
  Console& console = line.console;
  std::uint16_t now = 0;
  constexpr CodeArea kArea = CodeArea::CODE_AREA_APPLICATION;
  // Only an unreachable personality address ends the attempt here; every other write outcome still
  // goes on to the read-back below.
  if (WritePersonality(line, kArea, personality) == PersonalityWrite::kUnreachable) {
    SayPersonalityUnreachable(console, letter, number);
    return false;
  }
  if (ReadPersonality(line, kArea, now) != MemRead::kOk) {
    console.Printf("Error: Could not read the personality of board %c%d back.\n", letter, number);
    return false;
  }
  console.Printf("Board personality is now = 0x%X\n", static_cast<unsigned>(now));
  // The value read back decides, whatever the echoes of the writes said.
  if (now == personality) return true;
  console.Printf("Error: Failure writing new personality.\n");
  return false;
}

}  // namespace

PersonalityChange ChangePersonality(const ComLine& line, BoardSlot board,
                                    std::uint16_t personality) {
  Console& console = line.console;
  const std::uint8_t number = board.number;
  char letter = ' ';
  std::uint8_t count = 0;
  GetBoardLetter(board.type, letter);
  GetBoardCount(board.type, count);
  // With a count of 0 the message names the board by its letter alone; otherwise it names the
  // letter and the number together.
  if (count != 0) {
    console.Printf("Changing '%c%d' board personality to 0x%x\n", letter, number,
                   static_cast<unsigned>(personality));
  } else {
    console.Printf("Changing '%c' board personality to 0x%x\n", letter,
                   static_cast<unsigned>(personality));
  }
  // A failed connect returns before DisconnectBoard, unlike every later outcome.
  if (ConnectBoard(line, board.type, number, kConnectLimitMs) != ConnectAnswer::kAlive) {
    console.Printf("ChangePersonality: Cannot connect to board %c%d.\n", letter, number);
    return PersonalityChange::kNotChanged;
  }

  std::uint16_t current = 0;
  bool changed = false;
  if (ReadPersonality(line, CodeArea::CODE_AREA_APPLICATION, current) != MemRead::kOk) {
    SayPersonalityUnreadable(console, letter, number);
  } else {
    console.Printf("Board personality is currently = 0x%X\n", static_cast<unsigned>(current));
    // Only a board still holding kUnsetPersonality is written; any other value, even the one
    // requested, is left in place and reported.
    if (current == kUnsetPersonality) {
      changed = WriteAndConfirm(line, letter, number, personality);
    } else {
      console.Printf("Personality already set, must re-download\n");
      console.Printf("the application using the -K option.\n");
    }
  }
  DisconnectBoard(line, 0);  // no limit in milliseconds: a silence, or long talk, ends it
  return changed ? PersonalityChange::kChanged : PersonalityChange::kNotChanged;
}

}  // namespace dl

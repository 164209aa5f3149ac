/*
 * Walks the identity list in order and changes the personality of each request that is not
 * download-bound. The heading is printed once, before the first such change. A request for one
 * board, or for a type whose count is 0, makes one change. Number 0 on a multi-board type makes
 * one change per board, from 1 to count. Each failed change adds to run.failedCommands, and each
 * successful one is appended to run.summary.
 */
#include "download/identity_pass.h"

#include "update/personality_change.h"

namespace dl {

namespace {

void ChangeOneBoard(Run& run, const ComLine& line, BoardTypeId type, std::uint8_t number,
                    std::uint16_t value, const std::string& command) {
  run.console.Print(command);
  run.console.Print("\n");
  if (ChangePersonality(line, {type, number}, value) != PersonalityChange::kChanged) {
    run.console.Printf("Error: Cannot perform identity change to this board.\n");
    ++run.failedCommands;
    return;
  }
  run.summary += command;
  run.summary += "\r\n";
}

}  // namespace

void RunIdentityPass(Run& run) {
  const ComLine line = run.Line();
  bool headed = false;
  for (std::uint32_t i = 0; i < run.identity.count; ++i) {
    if (run.StopRequested()) return;  // the end of the run says what was left
    const BoardTarget& request = run.identity.entries[i];
    if (request.downloadBound) continue;
    if (!headed) {
      run.console.Printf("\nPerforming Identity Changes\n");
      run.console.Printf("---------------------------\n");
      headed = true;
    }
    char letter = ' ';
    std::uint8_t count = 0;
    GetBoardLetter(request.boardType, letter);
    GetBoardCount(request.boardType, count);
    const auto value = static_cast<unsigned>(request.identityValue);
    // With a count of 3 and number 0, the loop below sends three commands, each naming the type's
    // letter followed by 1, 2 or 3.
    if (count == 0 || request.boardNumber != 0) {
      ChangeOneBoard(run, line, request.boardType, request.boardNumber, request.identityValue,
                     Format("COMMAND: Identity[0x%x] -> Board '%c'", value, letter));
      continue;
    }
    for (std::uint8_t board = 1; board <= count; ++board) {
      if (run.StopRequested()) return;
      ChangeOneBoard(run, line, request.boardType, board, request.identityValue,
                     Format("COMMAND: Identity[0x%x] -> Board '%c%d'", value, letter, board));
    }
  }
}

}  // namespace dl
